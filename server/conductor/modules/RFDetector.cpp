/*
 * Runs the detection of the reference frame and hands its result to the coordinate system. _nState
 * steers it: 0 while a run may count, 1 when it was cancelled or failed and waits for a retry, 2
 * once aborted. onImages feeds the processor and, when the mean is computed, stores the transform
 * and ends the action; reset begins a run and stop switches counting off. setTargetCS has to come
 * before the first images, because the processor gets its body through reset.
 */
#include "server/conductor/modules/RFDetector.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/RFDetectorToUCB.h"
#include "devices/gearhub/GearHub.h"
#include "frame/RBCoordSystem.h"
#include "library/processing/math/MatrixTH.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OACtrl.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/DetectionSteps.h"
#include "server/conductor/modules/RFDetectorSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/RFDetectorSettings.h"

namespace oapm {

// The pointer is tested first, so an empty hub gives false and is not dereferenced.
bool devicesReady(const boost::shared_ptr<GearHub>& hub)
{
    return hub && hub->isSensorConnected() && hub->isVideoOk() && !hub->isStandBy();
}

RFDetector::RFDetector(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                       VolumeChecker& volumeChecker,
                       boost::shared_ptr<oisa::RFDetectorToUCB> pAnswerCB, OACtrl& ctrl,
                       const RFDetectorSettings& settings)
    : RFDetector(std::move(pSensor), detection, volumeChecker, std::move(pAnswerCB), ctrl,
                 settings, engineSteps(detection))
{
}

RFDetector::RFDetector(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                       VolumeChecker& volumeChecker,
                       boost::shared_ptr<oisa::RFDetectorToUCB> pAnswerCB, OACtrl& ctrl,
                       const RFDetectorSettings& settings, std::shared_ptr<DetectionSteps> steps)
    : Action(std::move(pSensor)), _pAnswerCB(std::move(pAnswerCB)), _rCtrl(ctrl)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFDetector::RFDetector(...)");
    // A second share, because steps is moved into the processor on the next line and is still
    // needed to set the image log path.
    std::shared_ptr<DetectionSteps> logSteps = steps;
    _pProcessor.reset(new RFDetectorSP(detection, volumeChecker, std::move(steps)));
    init(settings);
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    // Images go to the folder that holds the detection data log.
    logSteps->setImageLogPath(
        survey.getLogFilePath(OmbrelSurvey::DETECTION, OmbrelSurvey::DATA).parent_path().string());
    survey.startItemLog(OmbrelSurvey::DETECTION);
}

RFDetector::~RFDetector()
{
    // The processor goes first: its destructor clears the search list holding the frame's body,
    // while the coordinate system that supplied the body is still held here.
    _pProcessor.reset();
    _pTargetCS.reset();
    _pAnswerCB.reset();
}

void RFDetector::init(const RFDetectorSettings& settings)
{
    // These limits leave gathered poses alone; only the processor's init, called by reset and
    // stop, drops them.
    _pProcessor->setThresholds(settings._csRmsThreshold);
    _pProcessor->setAcqCountNeeded(settings._acqCount);
    _pProcessor->setAcqCountToResign(settings._acqCountToResign);
}

void RFDetector::setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFDetector::setTargetCS(...)");
    if (!pTargetCs)
        throw Error(__LINE__, "RFDetector", "pTargetCs.get() != NULL", &g_conductorLogger,
                    log4cplus::ERROR_LOG_LEVEL);
    _pTargetCS = std::move(pTargetCs);
    reset();
}

bool RFDetector::rfDetected() const { return _pProcessor->rfDetected(); }

bool RFDetector::rfReliable() const
{
    // Tested here as well, so that the error names RFDetector and not the processor.
    if (!_pProcessor->rfDetected())
        throw Error(__LINE__, "RFDetector", "rfDetected()", &g_conductorLogger,
                    log4cplus::ERROR_LOG_LEVEL);
    return _pProcessor->rfReliable();
}

void RFDetector::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFDetector::reset()");
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    // Stopping and starting again gives each run its own item in the log.
    survey.stopItemLog(OmbrelSurvey::DETECTION);
    survey.startItemLog(OmbrelSurvey::DETECTION);
    // Raises for a body without an id. _nState is set last, so in that case it keeps its former
    // value.
    if (_pTargetCS) _pProcessor->setRfRB(_pTargetCS->getPStiffset());
    _pProcessor->init();
    _nState = 0;
}

// Counting off: the processor keeps watching and publishing statuses.
void RFDetector::stop()
{
    _nState = 1;
    // init turns counting on again, so handleDetected(false) must come after it; in the other
    // order the processor would go on counting.
    _pProcessor->init();
    _pProcessor->handleDetected(false);
    if (_pAnswerCB) _pAnswerCB->onCancelled();
}

void RFDetector::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                          const ImageSample& image1)
{
    // Relies on the order of the enum: Cancelled and the states after it take no more images. A
    // stopped run still passes, since init put the processor back to Initialized.
    if (_pProcessor->state() >= SensorProcessor::Cancelled) return;
    const SensorProcessor::ProcessResult r = _pProcessor->process(params, image0, image1);
    if (r == SensorProcessor::Acquired) {
        if (_pAnswerCB) _pAnswerCB->onProgress(_pProcessor->getDetectionProgress(), false);
        if (_pProcessor->process() != SensorProcessor::Computed) {
            // State 1 lets onRetry or the probe's first button begin a new run after a failed
            // computation.
            _nState = 1;
            if (_pAnswerCB) _pAnswerCB->onFailed();
            return;
        }
        MatrixTH sensorToFrame;
        _pProcessor->getRfData(sensorToFrame);
        // Set before onDone, so that a listener reacting to it finds the new transform in place.
        if (_pTargetCS) _pTargetCS->setTransform(sensorToFrame);
        if (_pAnswerCB) _pAnswerCB->onDone();
        OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::DETECTION);
        autoDestroy(0);
    } else if (r == SensorProcessor::Cancelled) {
        stop();
    } else if (_pAnswerCB) {
        // After stop this reports -100, the processor's value for not counting.
        _pAnswerCB->onProgress(_pProcessor->getDetectionProgress(),
                               r == SensorProcessor::AgainSuccess);
    }
}

void RFDetector::onRetry()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFDetector::onRetry()");
    // Only a cancelled or failed run can be retried. If the devices are not ready the state stays
    // 1, so the user can try again later.
    if (_nState != 1) return;
    if (devicesReady(_pGearHub))
        reset();
    else if (_pAnswerCB)
        _pAnswerCB->onCancelled();
}

void RFDetector::onAbort()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFDetector::onAbort()");
    if (_nState == 2) return;
    OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::DETECTION);
    // Set before the controller is called, so an abort arriving during that call returns at once.
    _nState = 2;
    _rCtrl.onSetReferenceFrame(std::string(), false);
    autoDestroy(0);
}

void RFDetector::onButton(unsigned long, ButtonsStatus, ButtonsEvents events)
{
    if (events.button[0] == BE_Clicked && _nState == 1) {
        if (_pAnswerCB) _pAnswerCB->onProgress(0, false);
        onRetry();
    }
    // The state is read anew here. If buttons 0 and 2 are clicked together, a successful retry has
    // made it 0 and the abort is skipped; with devices not ready it is still 1 and the abort
    // follows.
    if (events.button[2] == BE_Clicked && _nState == 1) {
        if (_pAnswerCB) _pAnswerCB->onProgress(0, false);
        onAbort();
    }
}

void RFDetector::onSensorFailed()
{
    // Only a run in state 0 is stopped. Otherwise stop would report a second cancellation, or take
    // an aborted action from 2 back to 1.
    if (_nState != 0) return;
    stop();
}

}  // namespace oapm
