/*
 * Drives the tip direction calibration as a state machine fed by images, client requests and
 * stylus buttons. A shot request only arms the processor; the point is taken from a later image
 * pair in onImages, and the pair that completes the count also triggers the computation and the
 * save within the same call. _state decides which events count, and _sensorActive whether a shot
 * may be armed. The answer callback may be empty and is tested before each use. Configuration has
 * to precede reset(), which hands the probe's body and tip to the processor.
 */
#include "server/conductor/modules/TipDirCalib.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/TipDirCalibToUCB.h"
#include "devices/gearhub/GearHub.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBProbe.h"
#include "frame/TipDB.h"
#include "library/processing/math/Vector.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/HistoryUseLog.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/TipDirCalibSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/ProbeDetectorSettings.h"
#include "settings/TipCalibSettings.h"

namespace oapm {

namespace {

// The direction is the normal of three shots turned by the fourth.
const unsigned short kShots = 4;

}  // namespace

// The probe is locked against changes from here until the destructor. The processor must exist
// before init(), which dereferences it, and onStart goes out only after the configuration has
// succeeded.
TipDirCalib::TipDirCalib(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                         VolumeChecker& volumeChecker, boost::shared_ptr<RBProbe> pProbe,
                         boost::shared_ptr<oisa::TipDirCalibToUCB> pAnswerCB,
                         const ProbeDetectorSettings& detectorSettings,
                         const TipCalibSettings& tipSettings)
    : Action(std::move(pSensor))
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalib::TipDirCalib(...)");
    Action::setProbe(pProbe);
    _pProbe->allowProbeChange(false);
    _pProcessor.reset(new TipDirCalibSP(detection, volumeChecker));
    _pAnswerCB = std::move(pAnswerCB);
    init(detectorSettings, tipSettings);
    if (_pAnswerCB) _pAnswerCB->onStart();
    _sensorActive = true;
}

// Gives the probe free again. Without a calibrated tip the monitor's probe status is cleared too,
// so that the last status from this calibration does not linger.
TipDirCalib::~TipDirCalib()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalib::~TipDirCalib()");
    if (_pProbe) {
        _pProbe->allowProbeChange(true);
        if (!_pProbe->isProbeTipCalibrated())
            OmbrelMonitor::getInstance().setProbeDetected(StatusData::ProbeDetectNone);
    }
}

void TipDirCalib::init(const ProbeDetectorSettings& detectorSettings,
                       const TipCalibSettings& tipSettings)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalib::init(...)");
    // The configured count is only compared, never used, because the computation accepts exactly
    // four points: a setting of 6 logs a warning and four shots are still taken.
    if (tipSettings._dirDetectionCount != kShots)
        LOG4CPLUS_WARN(g_conductorLogger, "Tip direction calibration count "
                                              << tipSettings._dirDetectionCount << " taken as "
                                              << kShots);
    _pProcessor->setAcqCountRequired(kShots);
    _pProcessor->setThresholds(detectorSettings._probeRmsThreshold);
    // Threshold and mask go in before reset(), because setProbeRB() there prepares the body with
    // the values stored at that time.
    _pProcessor->setProbeTargets(detectorSettings._mandatoryTargetMask,
                                 detectorSettings._nTargetFixedAngle);
    reset();
}

// Starts again with no shots, from whichever state the calibration is in.
void TipDirCalib::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalib::reset()");
    _pProcessor->setProbeRB(_pProbe->getPStiffset());
    // The pending position left by the position calibration has priority; when it does not have
    // three components, the probe's current tip position is used.
    Vector position = _pProbe->getTipCalPos();
    if (position.size() != 3) position = _pProbe->getTipPos();
    Vector direction = _pProbe->getTipDefaultDir();
    _pProcessor->setTipData(position, direction);
    // Drops the recorded points and puts the processor into Initialized, where it refuses shot
    // requests until a pair has been processed.
    _pProcessor->init();
    _state = Acquiring;
}

void TipDirCalib::onError(int code)
{
    if (_pAnswerCB) _pAnswerCB->onError(static_cast<ActionError>(code));
}

void TipDirCalib::sendShotState()
{
    if (_pAnswerCB)
        _pAnswerCB->onShotState(_pProcessor->shotCount(), _pProcessor->targetShotCount());
}

// getTipData fills three values together, but only the name goes into the history line.
void TipDirCalib::history(const char* event) const
{
    std::string name;
    double diameter = 0.0;
    bool bent = false;
    _pProbe->getTipDb()->getTipData(_pProbe->getTipId(), name, diameter, bent);
    HistoryUseLog::getInstance().Info(conductor::historyField("TipDirCalib", 15) +
                                      conductor::historyField(event, 20) + ";tip=;" +
                                      conductor::historyField(name, 15) + ";");
}

void TipDirCalib::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                           const ImageSample& image1)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalib::onImages(...)");
    // Pairs arriving while computing, or after the result, are dropped, so they cannot disturb the
    // stored points.
    if (_state != Acquiring) return;
    switch (_pProcessor->process(params, image0, image1)) {
        case SensorProcessor::AgainSuccess:
        case SensorProcessor::AgainFailed:
            // A request lasts for one processed pair. If the probe was not located in it, no point
            // was added: the client sees an unchanged count, and the user has to ask again.
            if (_pProcessor->useMeasure()) {
                sendShotState();
                _pProcessor->useMeasure(false);
            }
            break;
        case SensorProcessor::Acquired:
            sendShotState();
            // The state leaves Acquiring before the client is told, so a call coming back from the
            // callback already sees Computing.
            _state = Computing;
            if (_pAnswerCB) _pAnswerCB->onCompute();
            // This overload takes no images and runs the computation on the stored points.
            // Repeated or collinear points make it fail.
            if (_pProcessor->process() == SensorProcessor::Computed) {
                _state = Computed;
                if (_pAnswerCB) _pAnswerCB->onDone(_pProcessor->isValid());
                history(";ComputeSuccess");
                // Saves without waiting for the client. onSave() moves the state on to Saved or
                // SaveFailed, so Computed normally lasts only within this call.
                onSave(true);
            } else {
                if (_pAnswerCB) _pAnswerCB->onFailed();
                // Ended still allows a way back: a click on button 2 removes the last shot and
                // returns to Acquiring with the other points kept.
                _state = Ended;
                if (_pAnswerCB) _pAnswerCB->onDone(false);
            }
            break;
        default:
            break;
    }
}

// Ignored while the sensor is down. Otherwise it raises if no pair has been processed since the
// last reset.
void TipDirCalib::onShot()
{
    if (_sensorActive) _pProcessor->useMeasure(true);
}

// With four shots stored this leaves three and accepts images again. With none stored the
// processor removes nothing, and the client still gets the count.
void TipDirCalib::onCancelLastShot()
{
    _pProcessor->cancelLastShot();
    sendShotState();
    _state = Acquiring;
}

void TipDirCalib::onAbort()
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalib::onAbort()");
    // Ended is set before autoDestroy(), so that canBeDestroyed() already answers true when the
    // destruction is requested.
    _state = Ended;
    OmbrelMonitor& monitor = OmbrelMonitor::getInstance();
    const bool calibrated = _pProbe->isProbeTipCalibrated();
    monitor.setTipStatus(static_cast<StatusData::TipStatus>(calibrated ? 2 : 1));
    monitor.setProbeDetected(static_cast<StatusData::ProbeDetectStatus>(calibrated ? 4 : 0));
    autoDestroy(OAData::NoAction);
}

void TipDirCalib::onReset()
{
    reset();
}

// Also serves as the retry after SaveFailed: the processor keeps its computed direction, so no new
// shots are needed. getDirection() raises when nothing has been computed.
void TipDirCalib::onSave(bool)
{
    SCOPE_TRACE(t_, g_conductorLogger, "TipDirCalib::onSave()");
    double dir[3] = {0.0, 0.0, 0.0};
    _pProcessor->getDirection(dir[0], dir[1], dir[2]);
    Vector position = _pProbe->getTipCalPos();
    // The same choice of position as in reset(), so that the direction is stored with the tip
    // position its shots were based on.
    if (position.size() != 3) position = _pProbe->getTipPos();
    const double pos[3] = {position[0], position[1], position[2]};
    ProbeTipCalib calib(pos, dir);
    // The probe's answer decides the outcome. The tip log is written only for an accepted
    // calibration.
    if (_pProbe->setTipCalib(calib)) {
        _pProbe->logTipDB(OmbrelSurvey::getInstance().getTipDBFileName());
        if (_pAnswerCB) _pAnswerCB->onSaved(true);
        _state = Saved;
        const bool calibrated = _pProbe->isProbeTipCalibrated();
        OmbrelMonitor::getInstance().setTipStatus(
            static_cast<StatusData::TipStatus>(calibrated ? 2 : 1));
        if (calibrated) history(";SaveSuccess");
    } else {
        if (_pAnswerCB) _pAnswerCB->onSaved(false);
        history(";SaveFailure");
        _state = SaveFailed;
    }
}

void TipDirCalib::onVideoReady()
{
    _sensorActive = true;
    // Shots taken before an interruption are discarded, whereas a computed or saved result is left
    // alone.
    if (_state == Acquiring) reset();
}

void TipDirCalib::onVideoFailed()
{
    // Blocks further shot requests until the video is ready again; the points and the state stay
    // as they are.
    _sensorActive = false;
    onError(1);
}

void TipDirCalib::onSensorDataError()
{
    _sensorActive = false;
    onError(2);
}

void TipDirCalib::onProbeStreamOpened(bool)
{
    _sensorActive = false;
    onError(2);
}

void TipDirCalib::onSensorDataSaved()
{
    reset();
}

// SaveFailed is not included, since the computed direction can still be saved from there.
bool TipDirCalib::canBeDestroyed() const
{
    return _state == Saved || _state == Ended;
}

// The pointer is dropped with or without the notice, so later events find no client and stay
// silent.
void TipDirCalib::clearCB(bool notify)
{
    if (notify && _pAnswerCB) _pAnswerCB->onEnd();
    _pAnswerCB.reset();
}

// The meaning of a click depends on the state. Button 1 moves forward: shot, save, then quit.
// Button 2 takes back a shot or repeats a failed save, and button 0 quits unless already saved.
// The three tests run one after the other, each on the state the previous one left.
void TipDirCalib::onButton(unsigned long, ButtonsStatus, ButtonsEvents events)
{
    if (!_pProbe) return;
    if (events.button[1] == BE_Clicked) {
        if (_state == Acquiring &&
            OmbrelMonitor::getInstance().systemReadyFor(OAData::TipDirCalib)) {
            // Before the first processed pair the processor refuses; the
            // refusal is logged and must not reach the probe driver.
            try {
                onShot();
            } catch (const Error&) {
            }
        } else if (_state == Computed)
            onSave(true);
        else if (_state == Saved || _state == SaveFailed)
            onAbort();
    }
    if (events.button[2] == BE_Clicked) {
        if (_state == Acquiring || _state == Computed || _state == Ended)
            onCancelLastShot();
        else if (_state == SaveFailed)
            onSave(true);
    }
    if (events.button[0] == BE_Clicked && _state != Saved) onAbort();
}

}  // namespace oapm
