/*
 * Runs the tip position calibration from the first image to the stored result. Image pairs pass
 * through onImages to the processor, which collects poses, optionally along a loaded trajectory;
 * once enough are acquired, the pivot point is computed and saved in the same call. A straight tip
 * is then fully calibrated, while a bent one keeps a pending position and hands over to the
 * direction calibration. _state gates images and buttons, and the processor's suspended flag
 * pauses the acquisition. Settings go in through init(), which ends with a reset().
 */
#include "server/conductor/modules/TipPosCalib.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/filesystem/path.hpp>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "comm/doortalk/TipPosCalibToUCB.h"
#include "detection/OmbrelDetection.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "library/processing/math/Vector.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/TipPosCalibSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/TipCalibSettings.h"

namespace oapm {

namespace {

// Fewer poses cannot be estimated.
const unsigned short kMinPoses = 3;

}  // namespace

// The probe must be set first, since tipName() and tipBent() read it, and the processor must exist
// before init() configures it. The probe stays locked against changes until the destructor.
TipPosCalib::TipPosCalib(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                         VolumeChecker& volumeChecker, boost::shared_ptr<RBProbe> pProbe,
                         boost::shared_ptr<oisa::TipPosCalibToUCB> pAnswerCB,
                         const ProbeDetectorSettings& detectorSettings,
                         const TipCalibSettings& tipSettings, const std::string& trajectoryPath)
    : Action(std::move(pSensor))
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::TipPosCalib(...)");
    Action::setProbe(pProbe);
    _pProbe->allowProbeChange(false);
    _pProcessor.reset(new TipPosCalibSP(detection, volumeChecker, tipName()));
    _pAnswerCB = std::move(pAnswerCB);
    init(detectorSettings, tipSettings, tipBent() ? std::string() : trajectoryPath);
    // Sent after init(), because only then is it known whether the trajectory was really loaded.
    if (_pAnswerCB) _pAnswerCB->onStart(_useTrajectory);
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    const boost::filesystem::path log =
        survey.getLogFilePath(OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::DATA);
    // The image log is optional: if its folder cannot be set, a warning is written and the
    // calibration goes on.
    try {
        detection.setImageLogPath(log.parent_path().string());
    } catch (const std::exception& e) {
        LOG4CPLUS_WARN(g_conductorLogger, "TipPosCalib: no image log folder: " << e.what());
    }
    survey.startItemLog(OmbrelSurvey::TIP_CALIBRATION);
    _sensorActive = true;
}

// Unlocks the probe. The monitor's probe status is cleared only when the tip has been left without
// a calibration.
TipPosCalib::~TipPosCalib()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::~TipPosCalib()");
    if (_pProbe) {
        _pProbe->allowProbeChange(true);
        if (!_pProbe->isProbeTipCalibrated())
            OmbrelMonitor::getInstance().setProbeDetected(StatusData::ProbeDetectNone);
    }
}

// Looks the tip up by its current identifier at each call; nothing is cached.
std::string TipPosCalib::tipName() const
{
    std::string name;
    double diameter = 0.0;
    bool bent = false;
    _pProbe->getTipDb()->getTipData(_pProbe->getTipId(), name, diameter, bent);
    return name;
}

bool TipPosCalib::tipBent() const
{
    std::string name;
    double diameter = 0.0;
    bool bent = false;
    _pProbe->getTipDb()->getTipData(_pProbe->getTipId(), name, diameter, bent);
    return bent;
}

// May be called again on a live module, and then restarts the acquisition. A trajectory that
// cannot be used is no error for the caller: the calibration falls back to free poses with the
// configured count.
void TipPosCalib::init(const ProbeDetectorSettings& detectorSettings,
                       const TipCalibSettings& tipSettings, const std::string& trajectoryPath)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::init(" << trajectoryPath << ")");
    TipPosCalibSP& sp = *_pProcessor;
    unsigned short count = tipSettings._posDetectionCount;
    // A configured count of 2 becomes 3. The corrected value is kept in a local because the
    // trajectory fallback below needs it again.
    if (count < kMinPoses) {
        LOG4CPLUS_WARN(g_conductorLogger,
                       "Tip position calibration count " << count << " raised to " << kMinPoses);
        count = kMinPoses;
    }
    sp.setAcqCountRequired(count);
    sp.setAcqCountToResign(tipSettings._maxTryCount);
    sp.setThresholds(detectorSettings._probeRmsThreshold, tipSettings._posStDevThreshold,
                     tipSettings._posRmsThreshold);
    sp.setProbeTargets(detectorSettings._mandatoryTargetMask, detectorSettings._nTargetFixedAngle);
    // The processor holds a pointer to _trajectory, so it is detached before that member can be
    // overwritten below.
    sp.setTrajectory(nullptr);
    _useTrajectory = false;
    // A bent tip never follows a trajectory, whatever path the caller gives.
    const std::string path = tipBent() ? std::string() : trajectoryPath;
    if (!path.empty()) {
        try {
            std::ifstream file(path);
            // A file that does not open raises nothing; the count from the settings simply stays
            // in force.
            if (!file.is_open()) {
                LOG4CPLUS_WARN(g_conductorLogger, "Could not load probe trajectory " << path);
            } else {
                // Only badbit raises. A parse that stops early sets failbit without an exception,
                // which is why the content is checked by its counts below.
                file.exceptions(std::ios::badbit);
                // Read into a local first, so that _trajectory changes only after the content has
                // passed the checks.
                ProbeOrientationTargetsColl loaded;
                file >> loaded;
                bool counts = true;
                // Each target must ask for at least one measure: requested counts of 5, 0 and 4
                // are rejected because of the 0, however large the total. The total itself must
                // also reach kMinPoses.
                for (unsigned int i = 0; i < loaded.size(); ++i)
                    counts = counts && loaded[i].nbMeasures > 0;
                if (!counts || loaded.getNbWholeRequestedMeasures() < kMinPoses)
                    throw std::runtime_error("probe trajectory without enough measures");
                _trajectory = loaded;
                sp.setTrajectory(&_trajectory);
                // The trajectory now sets the number of poses and overrides the count from the
                // settings.
                sp.setAcqCountRequired(
                    static_cast<unsigned short>(_trajectory.getNbWholeRequestedMeasures()));
                _useTrajectory = true;
            }
        } catch (...) {
            LOG4CPLUS_ERROR(g_conductorLogger, "Error loading probe trajectory ");
            // Undoes whatever the try block had already changed, including the count, so that no
            // half-applied trajectory remains. The exception thrown above for insufficient
            // measures ends here too.
            _trajectory = ProbeOrientationTargetsColl();
            sp.setTrajectory(nullptr);
            sp.setAcqCountRequired(count);
            _useTrajectory = false;
        }
    }
    // Comes last, so that the probe body is handed over with thresholds, targets and counts
    // already in place.
    reset();
}

// Fetches the probe's body again and returns to Acquiring from any state, which makes it the way
// out of Ended and SaveFailed as well.
void TipPosCalib::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::reset()");
    _pProcessor->setProbeRB(_pProbe->getPStiffset());
    _pProcessor->init();
    _state = Acquiring;
}

// Resuming is refused while the system is not ready. With the sensor down, a running processor can
// still be suspended, but a suspended one cannot be resumed. The client is told the state actually
// reached, so a refused request is answered with "still suspended".
void TipPosCalib::suspend(bool suspend)
{
    const bool refused =
        !suspend && !OmbrelMonitor::getInstance().systemReadyFor(OAData::TipPosCalib);
    if (!refused && (_sensorActive || !_pProcessor->isSuspended())) _pProcessor->suspend(suspend);
    LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib::suspend(" << suspend << ")"
                                                               << " notify "
                                                               << _pProcessor->isSuspended());
    LOG4CPLUS_TRACE(g_conductorLogger, "T                    _sensorActive " << _sensorActive);
    if (_pAnswerCB) _pAnswerCB->onSuspended(_pProcessor->isSuspended());
}

void TipPosCalib::onError(int code)
{
    if (_pAnswerCB) _pAnswerCB->onError(static_cast<ActionError>(code));
}
void TipPosCalib::history(const char* event) const
{
    // Fixed notation with three decimals: 0.04567 is written as 0.046.
    std::ostringstream rms;
    rms << std::fixed << std::setprecision(3) << _pProcessor->getRMS();
    HistoryUseLog::getInstance().Info(conductor::historyField("TipPosCalib", 15) +
                                      conductor::historyField(event, 20) + ";tip=;" +
                                      conductor::historyField(tipName(), 15) + ";" + "rms=;" +
                                      conductor::historyField(rms.str(), 10) + ";");
}

// Saving updates the tip status alone; the probe detection status is touched only when the
// calibration is being left.
void TipPosCalib::giveMonitorTipStatus(bool withDetection) const
{
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    const bool calibrated = _pProbe->isProbeTipCalibrated();
    monitor.setTipStatus(static_cast<StatusData::TipStatus>(calibrated ? 2 : 1));
    if (withDetection)
        monitor.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(calibrated ? 4 : 0));
}

void TipPosCalib::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                           const ImageSample& image1)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::onImages(...)");
    if (_state != Acquiring) return;
    // Readiness is checked at each pair while running. If it is lost, the acquisition is paused
    // and the client gets the new suspended state before the error.
    if (!_pProcessor->isSuspended() &&
        !OmbrelMonitor::getInstance().systemReadyFor(OAData::TipPosCalib)) {
        suspend(true);
        onError(3);
    }
    // Tested a second time because the client callbacks just called may have moved the state on.
    if (_state != Acquiring) return;
    switch (_pProcessor->process(params, image0, image1)) {
        case SensorProcessor::AgainSuccess:
        case SensorProcessor::AgainFailed:
            // No progress is sent while suspended, although the pairs are still passed to the
            // processor.
            if (!_pProcessor->isSuspended() && _pAnswerCB) {
                bool accepted = false;
                Euler measured, target;
                _pProcessor->getLastDetectionResult(accepted, measured, target);
                _pAnswerCB->onProgress(_pProcessor->progress(),
                                       _pProcessor->state() == SensorProcessor::AgainSuccess,
                                       accepted, measured, target);
            }
            break;
        case SensorProcessor::Cancelled:
            // A cancelled acquisition restarts by itself. The client hears of the reset first and
            // then of the error that caused it.
            onReset();
            onError(0);
            break;
        case SensorProcessor::Acquired: {
            _state = Computing;
            if (_pAnswerCB) _pAnswerCB->onCompute();
            // Preset to failure, so that a computation that raises takes the same path as one that
            // reports failure.
            SensorProcessor::ProcessResult computed = SensorProcessor::ComputeFailed;
            try {
                computed = _pProcessor->process();
            } catch (const Error& e) {
                // The estimator needs more poses than the count asked for:
                // reported as a failed computation, so a reset can follow.
                LOG4CPLUS_ERROR(g_conductorLogger,
                                "TipPosCalib: computation refused: " << e.what());
            }
            if (computed == SensorProcessor::Computed) {
                _state = Computed;
                const bool valid = _pProcessor->isValid();
                // For a result that is not valid the client gets 0.0, which must not be read as a
                // perfect fit; the flag beside it decides.
                const double rms = valid ? _pProcessor->getRMS() : 0.0;
                if (_pAnswerCB) _pAnswerCB->onDone(valid, rms);
                if (valid) {
                    history(";ComputeSuccess");
                    // Saves without a client request. Afterwards the state is SaveFailed, Saved
                    // for a straight tip, or Ended for a bent one.
                    onSave(true);
                } else {
                    history(";ComputeFailure");
                    // A computed but invalid result is never saved. From Ended, button 0 starts
                    // over and button 2 quits.
                    _state = Ended;
                }
            } else {
                if (_pAnswerCB) _pAnswerCB->onDone(false, 0.0);
                _state = Ended;
            }
            break;
        }
        default:
            break;
    }
}

// Also used to repeat a failed save, since the pivot point is read from the processor each time.
void TipPosCalib::onSave(bool)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::onSave()");
    double pos[3] = {0.0, 0.0, 0.0};
    _pProcessor->getPivotPoint(pos[0], pos[1], pos[2]);
    const bool bent = _pProbe->isProbeTipBended();
    bool done = true;
    if (bent) {
        // Only the position is known for a bent tip, so it is kept as pending for the direction
        // calibration, which prefers it to the stored tip position. No tip log is written yet.
        _pProbe->setTipCalPos(pos);
    } else {
        // The default direction is taken as it is for a straight tip, which makes position and
        // direction complete in one step.
        const Vector dir = _pProbe->getTipDefaultDir();
        const double d[3] = {dir[0], dir[1], dir[2]};
        ProbeTipCalib calib(pos, d);
        done = _pProbe->setTipCalib(calib);
        if (done) _pProbe->logTipDB(OmbrelSurvey::getInstance().getTipDBFileName());
    }
    if (done) {
        if (_pAnswerCB) _pAnswerCB->onSaved(true);
        // Must be set before onAbort() below, which picks the following action from this state.
        _state = Saved;
        giveMonitorTipStatus(false);
        if (_pProbe->isProbeTipCalibrated()) history(";SaveSuccess");
        // Ends this action at once to start the direction calibration; a straight tip stays in
        // Saved until the user quits.
        if (bent) onAbort();
    } else {
        if (_pAnswerCB) _pAnswerCB->onSaved(false);
        history(";SaveFailure");
        _state = SaveFailed;
    }
}

void TipPosCalib::onAbort()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::onAbort()");
    OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::TIP_CALIBRATION);
    // Chosen before _state is overwritten. A saved bent tip leads to TipDirCalib; the same tip
    // aborted during acquisition leads to NoAction.
    const int next =
        _state == Saved && _pProbe->isProbeTipBended() ? OAData::TipDirCalib : OAData::NoAction;
    _state = Ended;
    giveMonitorTipStatus(true);
    autoDestroy(next);
}

// The item log is closed and opened again along with the reset, so that the new attempt does not
// continue the old one. The suspended flag is read after the reset, so the client gets the value
// now in force.
void TipPosCalib::onReset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipPosCalib::onReset()");
    reset();
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    survey.stopItemLog(OmbrelSurvey::TIP_CALIBRATION);
    survey.startItemLog(OmbrelSurvey::TIP_CALIBRATION);
    if (_pAnswerCB) _pAnswerCB->onResetDone(_pProcessor->isSuspended());
}

void TipPosCalib::onSuspend()
{
    suspend(!_pProcessor->isSuspended());
}

void TipPosCalib::onVideoReady()
{
    _sensorActive = true;
    // Poses from before the interruption are dropped only during acquisition; a finished or failed
    // result is kept.
    if (_state == Acquiring) {
        reset();
        OmbrelSurvey& survey = OmbrelSurvey::getInstance();
        survey.stopItemLog(OmbrelSurvey::TIP_CALIBRATION);
        survey.startItemLog(OmbrelSurvey::TIP_CALIBRATION);
    }
}

void TipPosCalib::onVideoFailed()
{
    // Reset and error are sent only for the first failure during acquisition: the flag lowered
    // below keeps repeated failures quiet until the video is ready again.
    if (_sensorActive && _state == Acquiring) {
        onReset();
        onError(1);
    }
    _sensorActive = false;
}

void TipPosCalib::onSensorFailed()
{
    if (_sensorActive && _state == Acquiring) {
        onReset();
        onError(2);
    }
    _sensorActive = false;
}

void TipPosCalib::onProbeStreamOpened(bool)
{
    onSensorFailed();
    onError(2);
}

void TipPosCalib::onSensorDataSaved()
{
    reset();
}

// The new probe's body has to reach the processor, and reset() is what fetches it.
void TipPosCalib::onChangeProbe()
{
    reset();
}

bool TipPosCalib::canBeDestroyed() const
{
    // A failed save keeps the module alive, since the pivot point can still be stored.
    return _state == Saved || _state == Ended;
}

void TipPosCalib::clearCB(bool notify)
{
    // The end notice needs the pointer, so it goes out before the release; after that, events are
    // handled without a client.
    if (notify && _pAnswerCB) _pAnswerCB->onEnd();
    _pAnswerCB.reset();
}

void TipPosCalib::onButton(unsigned long id, ButtonsStatus, ButtonsEvents events)
{
    LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib::onButton(" << id << " , " << events.button[1]
                                                                << " state = " << _state);
    if (!_pProbe) return;
    if (events.button[0] == BE_Clicked) {
        // While the acquisition is running this click does nothing: it must be suspended first, so
        // an accidental press does not throw away the poses.
        if (_pProcessor->isSuspended() && (_state == Acquiring || _state == SaveFailed)) {
            onAbort();
        } else if (_state == Ended) {
            LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib::onReset");
            onReset();
        }
        LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib::end Button1 BE_Clicked");
    }
    if (events.button[1] == BE_Clicked) {
        // The same button pauses and resumes during acquisition, and quits once the calibration is
        // saved.
        if (_state == Acquiring) {
            LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib::onSuspend");
            onSuspend();
        } else if (_state == Saved) {
            LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib Quit by stylus");
            onAbort();
        }
        LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib::end Button2 BE_Clicked");
    }
    if (events.button[2] == BE_Clicked) {
        // Starting over also requires a suspended acquisition. Compared with button 0 the roles
        // are swapped: there a suspended calibration is aborted and an ended one reset, here a
        // suspended one is reset and an ended one aborted.
        if (_pProcessor->isSuspended() && (_state == Acquiring || _state == SaveFailed))
            onReset();
        else if (_state == Ended)
            onAbort();
        LOG4CPLUS_TRACE(g_conductorLogger, "TipPosCalib::end Button3 BE_Clicked");
    }
}

}  // namespace oapm
