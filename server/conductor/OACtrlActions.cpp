// The controller's action dispatch: starting, refusing, switching and ending
// the process modules, with measuring as the resting state.

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <functional>

#include "acquisition/grabmaster/GrabMaster.h"
#include "comm/doortalk/OAForUDoorCoder.h"
#include "comm/doortalk/StatusForUDoorCoder.h"
#include "comm/oadi/CommServer.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "frame/RBCoordSystem.h"
#include "sensor/SensorDataCoder.h"
#include "sensor/SensorDesc.h"
#include "server/conductor/AppSettings.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/OACtrl.h"
#include "support/tracer/ScopeTrace.h"

#undef CONDUCTOR_SOURCE
// Runs one process module at a time and falls back to measuring when a module ends or cannot be
// built. A request enters through onAction, which refuses it, ends the measuring module first, or
// builds the new module from its table row. Ending goes through killMainAction, which calls
// onAction again for the next action, so the two functions call each other and depend on
// _eMainAction, _pMainAction and _pMainCoder being cleared in between. Measuring has its own path,
// setMeasureAction, which can replace the module when the mode changes while the action stays
// Measure. Replies go to the requesting connection for client actions and to every client for
// measuring.
#define CONDUCTOR_SOURCE "OACtrl"

namespace {

// Actions whose module is made by the common creation.
bool hasCommonRow(int action)
{
    // Also guards the array: an id that passes here is used directly as an index into _actionRows,
    // which has ten entries. A new action needs a case here, one in changeActionSettings, and an
    // id below 10.
    switch (action) {
        case OAData::StereoCalib:
        case OAData::TipPosCalib:
        case OAData::TipDirCalib:
        case OAData::RFDetector:
        case OAData::RFExtend:
        case OAData::RBEdit:
        case OAData::ImagePreview:
            return true;
        default:
            return false;
    }
}

// The row of a measure mode: 1 the reflectors'; 0 and the polling modes of
// the client library (2 to 5: triggered poses, shots, fixed rate, validate),
// which measure with the probe and differ only on the client side, the
// probe's; -1 for any other mode.
int measureRowOf(int mode)
{
    // Mode 3, for example, gives row 0, so it measures with the probe's module, while _eMode still
    // keeps the value 3 that is reported to clients. A caller must check for -1 before using the
    // result as an index.
    if (mode == OAData::ReflectorMeasure) return OAData::ReflectorMeasure;
    if (mode == OAData::ProbeMeasure || (mode >= 2 && mode <= 5)) return OAData::ProbeMeasure;
    return -1;
}

// Doubles as the mark for "no requester": the stored action requester returns to this value once
// its action has ended.
const unsigned int kEveryClient = oadi::Coder::kNoDestination;

// The actions a client asks for and follows alone: their acceptance, end and
// events go to the requesting connection only.
bool isClientAction(int action)
{
    // The range test relies on the numeric order of the enum: an action inserted between
    // StereoCalib and RBEdit becomes a client action without any change here.
    return (action >= OAData::StereoCalib && action <= OAData::RBEdit) ||
           action == OAData::ImagePreview;
}

}  // namespace

void OACtrl::setActionRow(OAData::Actions action, ModuleRow row)
{
    // Throws before the array is touched, so Measure, NoAction or an id outside the table can
    // never be used as an index.
    if (!hasCommonRow(action)) CONDUCTOR_THROW("Bad action " + std::to_string(action));
    _actionRows[action] = std::move(row);
}

void OACtrl::setMeasureRow(OAData::OmbrelMode mode, ModuleRow row)
{
    // The polling modes are rejected here too, since they share the probe's row and have none of
    // their own.
    if (mode != OAData::ProbeMeasure && mode != OAData::ReflectorMeasure)
        CONDUCTOR_THROW("Bad measure mode " + std::to_string(mode));
    _measureRows[mode] = std::move(row);
}

const OACtrl::ModuleRow* OACtrl::actionRow(int action) const
{
    // A row counts as present once it has a makeModule; the other functions of the row, apart from
    // makeCoder, are tested where they are called. The pointer returned refers to the member
    // array, so a later setActionRow for the same action changes what it points to.
    if (!hasCommonRow(action) || !_actionRows[action].makeModule) return nullptr;
    return &_actionRows[action];
}

std::string OACtrl::tipTrajectoryFile(bool atCreation) const
{
    // Without settings the name is empty, which is also what the other actions pass to their row.
    // At creation the file lies under the trajectory path; when a running calibration is
    // re-initialised, it is the one under the data path.
    if (!_pSettings) return std::string();
    return atCreation ? _pSettings->getTrajectoryPath() + "/probeTrajectory.tvtj"
                      : _pSettings->getDataPath() + "/stylii/probeTrajectory.tvtj";
}

void OACtrl::replyAction(OAData::Actions action, OAData::Accept accept, unsigned int dest)
{
    if (!_pOACoder) return;
    // The reservation in force is remembered because this reply may go to someone else. If 3 is
    // reserved and an acceptance goes to 7, the coder is set to 7, sends, and is set back to 3;
    // after a refusal or an end it is left with no reservation.
    const unsigned int previous = _pOACoder->reservedSockId();
    _pOACoder->reserveDestSockId(dest);
    _pOACoder->onActionAccept(action, accept);
    // The coder's rule on what was reserved: kept after 0, released after another code.
    if (accept == OAData::Accepted)
        _pOACoder->reserveDestSockId(previous);
    else
        _pOACoder->releaseDestSocket();
}

void OACtrl::onAction(OAData::Actions action)
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::onAction(action= " << action << ")");
    LOG4CPLUS_TRACE(conductorLogger(), "OACtrl::onAction() " << action);
    // The client whose request this is, when it asks for an action of its own;
    // outside a request, the destination reserved on the application coder.
    unsigned int requester = kEveryClient;
    // Measure and NoAction keep kEveryClient, so their replies are broadcast. For a client action
    // the connection being served comes first, and the reserved one is the fallback when no
    // request is being handled.
    if (_pOACoder && isClientAction(action)) {
        requester = _pOACoder->requesterSockId();
        if (requester == kEveryClient) requester = _pOACoder->reservedSockId();
    }
    bool undone = false;
    try {
        // Measuring is the one running action that a request may interrupt. killMainAction sets
        // NoAction before it calls back here, otherwise its own follow-up request would be refused
        // at this point.
        if (_eMainAction != OAData::NoAction && _eMainAction != OAData::Measure) {
            replyAction(action, OAData::RefusedOngoing, requester);
            return;
        }
        // An id without a module would be recorded with nothing that can end it.
        if (action != OAData::NoAction && action != OAData::Measure && !actionRow(action)) {
            LOG4CPLUS_ERROR(conductorLogger(), "No module for action " << action);
            replyAction(action, OAData::RefusedNotReady, requester);
            return;
        }
        const bool ready = OmbrelMonitor::getInstance().systemReadyFor(action);
        LOG4CPLUS_TRACE(conductorLogger(), "OACtrl::onAction() status" << (ready ? 0 : 2));
        bool create = true;
        if (!ready) {
            // Measuring goes ahead even when the system is not ready, because it is the resting
            // state; onImages tests readiness again before it hands images to the module. Any
            // other action is refused here and the running module is left alone.
            if (action != OAData::Measure) {
                replyAction(action, OAData::RefusedNotReady, requester);
                create = false;
            }
        } else if (_pMainAction) {
            // The new action is started from inside killMainAction, by a second call of this
            // function that finds no module. A stereo calibration asked for while measuring thus
            // produces Ended for Measure to all clients, then Accepted to the requester, then its
            // module. Creating it here as well would build it twice.
            killMainAction(action);
            create = false;
        } else if (action != OAData::Measure) {
            // Stored before the module is built, because createModule reserves the module's coder
            // for this connection and undoModule sends the end to it.
            _nActionRequester = requester;
            replyAction(action, OAData::Accepted, requester);
        }
        if (create) {
            LOG4CPLUS_TRACE(conductorLogger(), "OACtrl::onAction() switch" << action);
            if (action == OAData::Measure) {
                // Must come before the call below: setMeasureAction refuses to work unless the
                // current action is already Measure.
                _eMainAction = OAData::Measure;
                setMeasureAction(_eMode);
            } else if (action == OAData::NoAction) {
                _eMainAction = OAData::NoAction;
            } else {
                try {
                    createModule(action, *actionRow(action));
                } catch (...) {
                    // The client has already been told Accepted, so the undo sends it Ended. The
                    // exception then goes on to the outer handler, which logs it.
                    undoModule(action);
                    undone = true;
                    throw;
                }
            }
        }
        // Reached when the detection of a reference frame was asked for but did not become the
        // current action, for instance because the system was not ready. The sensor's own frame is
        // put back and sent to the client. The two early refusals above return before this and
        // leave the frame as it is.
        if (action == OAData::RFDetector && _eMainAction != OAData::RFDetector) {
            _pRefFrame->useSensorRef();
            OmbrelMonitor::getInstance().setCSStatus(StatusData::NoCS);
            if (_pOACoder)
                _pOACoder->onReferenceFrame(_pRefFrame->getRefId(),
                                            _pRefFrame->detectionRequired());
        }
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(), "Error in onAction");
    }
    // A half-made action was undone: back to measuring.
    if (undone) onAction(OAData::Measure);
}

void OACtrl::createModule(OAData::Actions action, const ModuleRow& row)
{
    // The coder comes first because the module is constructed on it. If a later step throws, the
    // members already set tell undoModule what has to be taken back.
    _pMainCoder = row.makeCoder();
    // Before the module exists: what it sends when made goes to the requester too.
    if (_pMainCoder) _pMainCoder->reserveDestSockId(_nActionRequester);
    if (_pServer) _pServer->addCoder(_pMainCoder, _pServer, -1);
    // Recorded before the module is made, so code run by makeModule that asks this controller for
    // the current action already gets the new one.
    _eMainAction = action;
    _pMainAction =
        row.makeModule(*this, _pMainCoder,
                       action == OAData::TipPosCalib ? tipTrajectoryFile(true) : std::string());
    if (row.attach) row.attach(_pMainAction, _pMainCoder);
}

void OACtrl::undoModule(OAData::Actions action)
{
    // Takes back createModule from whatever point it reached: each member is tested, since the
    // failure may have come before the coder or the module existed.
    if (_pMainCoder && _pServer) _pServer->removeCoder(_pMainCoder, -1);
    _pMainCoder.reset();
    if (_pMainAction) {
        // A module that fails while releasing its callbacks must not stop the undo, or the action
        // would stay recorded as running.
        try {
            _pMainAction->clearCB(true);
        } catch (...) {
        }
    }
    _pMainAction.reset();
    _eMainAction = OAData::NoAction;
    // Sent before the requester is forgotten on the next line; in the other order the end would go
    // to every client.
    replyAction(action, OAData::Ended, _nActionRequester);
    _nActionRequester = kEveryClient;
}

void OACtrl::onReqMode(OAData::OmbrelMode mode)
{
    SCOPE_TRACE(trace, conductorLogger(), "Detector::onReqMode(eMode= " << mode << ")");
    // The reflector module answers the client that asked for it.
    if (mode == OAData::ReflectorMeasure && _pOACoder)
        _nReflectorRequester = _pOACoder->requesterSockId();
    if (_eMode != mode) {
        LOG4CPLUS_DEBUG(conductorLogger(), "OACtrl::onReqMode " << mode);
        setMeasureAction(mode);
    } else {
        LOG4CPLUS_DEBUG(conductorLogger(), "OACtrl::onReqMode " << mode << " already ongoing");
        // Asking for the mode already in force still gets an answer, but the module is neither
        // rebuilt nor reset.
        if (_pOACoder) _pOACoder->onModeSet(_eMode);
    }
    if (_eMainAction == OAData::NoAction) onAction(OAData::Measure);
}

void OACtrl::restoreDefaultShutter()
{
    const boost::shared_ptr<grabMaster::GrabMaster> grabber =
        _pGearHub ? _pGearHub->getVideoGrabber() : boost::shared_ptr<grabMaster::GrabMaster>();
    if (!grabber) return;
    // A camera parameter that cannot be restored never keeps an action from
    // ending or the next one from starting.
    try {
        // The parameters are fetched afresh from the grabber and passed to the detection; without
        // a grabber nothing is done and the action simply ends.
        grabMaster::GrabParams params = grabber->getDefaultStreamingParams();
        _pDetection->setDefaultShutter(params);
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(conductorLogger(), "Default shutter not restored: " << errorMessage(e));
    }
}

// The measurement logger stops whatever the mode: it reads no module.
void OACtrl::endMeasureModule()
{
    // The logger hook is looked up in the probe's row even when the reflector module is running.
    if (_measureRows[OAData::ProbeMeasure].stopLogger)
        _measureRows[OAData::ProbeMeasure].stopLogger();
}

void OACtrl::setMeasureAction(OAData::OmbrelMode mode)
{
    try {
        // A mode without a module is refused before anything changes.
        if (measureRowOf(mode) < 0) {
            LOG4CPLUS_ERROR(conductorLogger(), "Not allowed Measure Mode " << mode);
            // A refusal is answered with the mode still in force, so the client can tell that its
            // request did not take effect.
            if (_pOACoder) _pOACoder->onModeSet(_eMode);
            return;
        }
        if (_eMainAction != OAData::Measure) {
            if (_pOACoder) _pOACoder->onModeSet(_eMode);
            LOG4CPLUS_INFO(conductorLogger(),
                           "setMeasureAction " << mode << " refused : another action is ongoing");
            return;
        }
        LOG4CPLUS_INFO(conductorLogger(), "setMeasureAction " << mode << " accepted");
        // Compares modes, not rows: going from mode 0 to mode 3 also ends the module and builds
        // another one from the same row 0. When the mode is unchanged, the existing module is kept
        // and goes on to the probe, coder and reset steps below.
        if (_eMode != mode && _pMainAction) {
            endMeasureModule();
            // Callbacks are released while the coder and the module still exist; then the coder
            // leaves the server and both pointers are dropped. The empty _pMainAction is what
            // makes the creation below run.
            _pMainAction->clearCB(false);
            if (_pServer && _pMainCoder) _pServer->removeCoder(_pMainCoder, -1);
            _pMainCoder.reset();
            _pMainAction.reset();
            restoreDefaultShutter();
            replyAction(_eMainAction, OAData::Ended, kEveryClient);
        }
        _eMode = mode;
        if (_pOACoder) _pOACoder->onModeSet(mode);
        // The index is 0 or 1, because modes giving -1 were refused at the top.
        const ModuleRow& row = _measureRows[measureRowOf(_eMode)];
        bool created = false;
        if (!_pMainAction) {
            replyAction(_eMainAction, OAData::Accepted, kEveryClient);
            if (!row.makeModule) {
                LOG4CPLUS_ERROR(conductorLogger(), "No module for measure mode " << _eMode);
                return;
            }
            // Unlike createModule, the coder is registered on the server after the module is
            // attached and has its probe.
            _pMainCoder = row.makeCoder();
            if (measureRowOf(_eMode) == OAData::ReflectorMeasure)
                _pMainCoder->reserveDestSockId(_nReflectorRequester);
            _pMainAction = row.makeModule(*this, _pMainCoder, std::string());
            if (row.attach) row.attach(_pMainAction, _pMainCoder);
            created = true;
        }
        // The probe is given before reset, so the module restarts with the current one. A reused
        // module passes through here as well.
        if (_pProbe) _pMainAction->setProbe(_pProbe);
        if (_pServer && _pMainCoder) _pServer->addCoder(_pMainCoder, _pServer, -1);
        _pMainAction->reset();
        // Only a newly made module acknowledges, and only after its reset; a reused one was
        // acknowledged when it was made.
        if (created && row.acknowledge) row.acknowledge(*_pMainAction);
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(), "Error in setMeasureAction");
    }
}

void OACtrl::killMainAction(OAData::Actions nextAction)
{
    try {
        // Both checks run before anything is changed, so a refused kill leaves the module running
        // as it was. OAData::Error skips the second check: a module that failed is ended even if
        // it says it cannot be destroyed.
        if (!_pMainAction) CONDUCTOR_THROW("_pMainAction.get() != NULL");
        if (nextAction != OAData::Error && !_pMainAction->canBeDestroyed())
            CONDUCTOR_THROW("( nextAction == OAData::Error ) || _pMainAction->canBeDestroyed()");
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(), "Error in killMainAction");
        return;
    }
    // From here the action ends whatever fails on the way: each failure is
    // logged and the ending goes on.
    const auto step = [](const char* what, const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(conductorLogger(),
                            "Error in killMainAction (" << what << "): " << errorMessage(e));
        } catch (...) {
            LOG4CPLUS_ERROR(conductorLogger(), "Error in killMainAction (" << what << ")");
        }
    };
    // Runs while the module, its coder and _eMainAction are still in place, as the switch needs to
    // know which action is ending.
    step("clean-up", [&] {
        switch (_eMainAction) {
            case OAData::TipPosCalib:
            case OAData::TipDirCalib:
                // The monitor's tip status is sent at the end of either tip calibration, together
                // with a forced detection status, so clients have both even if nothing changed.
                _pStatusCoder->onTipStatus(OmbrelMonitor::getInstance().getTipStatus());
                notifyProbeDetectStatus(true);
                break;
            case OAData::StereoCalib:
                try {
                    const boost::shared_ptr<SensorDataCoder> sdc =
                        _pGearHub ? _pGearHub->getSDC() : boost::shared_ptr<SensorDataCoder>();
                    // The measuring volume is taken again from the sensor's description and the 3D
                    // detector settings are applied again. Without a sensor coder the volume is
                    // left alone.
                    if (sdc)
                        _volumeChecker.initVolume(sdc->getSensorDescription().getCalibVolume());
                    considerSettings(OAData::SETTINGS_DETECTOR_3D);
                } catch (...) {
                    LOG4CPLUS_ERROR(conductorLogger(),
                                    "Error in kill Action, ignore if no sensor is connected");
                }
                break;
            case OAData::Measure:
                endMeasureModule();
                break;
            default:
                break;
        }
    });
    step("clearCB", [&] { _pMainAction->clearCB(true); });
    if (_pMainCoder) {
        step("coder", [&] {
            if (_pServer) _pServer->removeCoder(_pMainCoder, -1);
        });
        _pMainCoder.reset();
    }
    if (nextAction == OAData::Error) {
        // The error text is read from the module, so this has to stay ahead of the reset of
        // _pMainAction. With Error turned into NoAction, the end of this function goes back to
        // measuring.
        LOG4CPLUS_ERROR(conductorLogger(), "Error ending Action " << _eMainAction << " : "
                                                                  << _pMainAction->getErrorText());
        nextAction = OAData::NoAction;
    }
    _pMainAction.reset();
    restoreDefaultShutter();
    LOG4CPLUS_TRACE(conductorLogger(), "action finished " << _eMainAction);
    // Needs _eMainAction and the requester as they were during the action, so both are cleared
    // after the reply.
    step("reply", [&] {
        replyAction(_eMainAction, OAData::Ended,
                    isClientAction(_eMainAction) ? _nActionRequester : kEveryClient);
    });
    if (isClientAction(_eMainAction)) _nActionRequester = kEveryClient;
    // Without this, onAction would refuse the next action as ongoing whenever the one just ended
    // was not Measure.
    _eMainAction = OAData::NoAction;
    try {
        if (nextAction != OAData::NoAction) onAction(nextAction);
        // Once: a next action that fell back to measuring did so already.
        if (!_pMainAction && _eMainAction == OAData::NoAction) onAction(OAData::Measure);
    } catch (...) {
        LOG4CPLUS_ERROR(conductorLogger(), "Error in killMainAction");
    }
}

void OACtrl::changeActionSettings(OAData::Actions action)
{
    SCOPE_TRACE(trace, conductorLogger(),
                "Detector::changeActionSettings(action= " << action << ")");
    // Settings for an action that is not running are ignored here without an error.
    if (!_pMainAction || _eMainAction != action) return;
    switch (_eMainAction) {
        case OAData::StereoCalib:
        case OAData::TipPosCalib:
        case OAData::TipDirCalib:
        case OAData::RFDetector:
        case OAData::RFExtend:
        case OAData::RBEdit:
        case OAData::ImagePreview: {
            // Read without actionRow's check because the case labels are the same ids that
            // hasCommonRow accepts.
            const ModuleRow& row = _actionRows[_eMainAction];
            if (row.changeSettings)
                row.changeSettings(
                    *this, *_pMainAction,
                    _eMainAction == OAData::TipPosCalib ? tipTrajectoryFile(false) : std::string());
            break;
        }
        case OAData::Measure: {
            // The index is valid because setMeasureAction stores no mode for which measureRowOf
            // gives -1.
            const ModuleRow& row = _measureRows[measureRowOf(_eMode)];
            if (row.changeSettings) row.changeSettings(*this, *_pMainAction, std::string());
            break;
        }
        case OAData::FurtherAction10:
        case OAData::FurtherAction11:
        case OAData::FurtherAction12:
            LOG4CPLUS_ERROR(conductorLogger(), "should not be there (not authorized action)");
            break;
        default:
            LOG4CPLUS_ERROR(conductorLogger(),
                            "should not be there (not authorized default) " << _eMainAction);
            break;
    }
}
