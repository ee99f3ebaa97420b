/*
 * Drives a two-pass measurement of one rigid body and hands the motion between the passes to the
 * target coordinate system. onImages() feeds each pair to the processor and, on a computed pose,
 * advances _eStep from FirstDetection to WaitMove, or from SecondDetection to Finished. onMoved()
 * links the two halves. _nState runs beside the step: 0 while a pass is open, 1 after a failure or
 * cancellation that onRetry() may repeat, 2 once a pose is computed or the action is aborted.
 * setTargetCS() has to come first, since it gives the processor the body to look for.
 */
#include "server/conductor/modules/RFExtend.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/RFExtendToUCB.h"
#include "frame/RBCoordSystem.h"
#include "platform/mishap/Error.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/OmbrelSurvey.h"
#include "server/conductor/modules/DetectionSteps.h"
#include "server/conductor/modules/RFDetector.h"
#include "server/conductor/modules/RFDetectorSP.h"
#include "support/tracer/ScopeTrace.h"
#include "settings/RFDetectorSettings.h"

namespace oapm {

RFExtend::RFExtend(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                   VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RFExtendToUCB> pAnswerCB,
                   const RFDetectorSettings& settings)
    : RFExtend(std::move(pSensor), detection, volumeChecker, std::move(pAnswerCB), settings,
               engineSteps(detection))
{
}

RFExtend::RFExtend(boost::shared_ptr<GearHub> pSensor, OmbrelDetection& detection,
                   VolumeChecker& volumeChecker, boost::shared_ptr<oisa::RFExtendToUCB> pAnswerCB,
                   const RFDetectorSettings& settings, std::shared_ptr<DetectionSteps> steps)
    : Action(std::move(pSensor)), _pAnswerCB(std::move(pAnswerCB))
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFExtend::RFExtend(...)");
    // init() below dereferences the processor, so it has to exist by then. The item log opened at
    // the end of this constructor is closed again by onDone or onAbort(), and reopened by each
    // restartItemLog().
    _pProcessor.reset(new RFDetectorSP(detection, volumeChecker, std::move(steps)));
    init(settings);
    OmbrelSurvey::getInstance().startItemLog(OmbrelSurvey::DETECTION);
}

RFExtend::~RFExtend()
{
    _pProcessor.reset();
    _pTargetCS.reset();
    _pAnswerCB.reset();
}

// Touches only the processor's limits: the step, the state and a stored first pose stay as they
// are.
void RFExtend::init(const RFDetectorSettings& settings)
{
    _pProcessor->setThresholds(settings._csRmsThreshold);
    _pProcessor->setAcqCountNeeded(settings._acqCount);
    _pProcessor->setAcqCountToResign(settings._acqCountToResign);
}

void RFExtend::setTargetCS(boost::shared_ptr<RBCoordSystem> pTargetCs)
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFExtend::setTargetCS(...)");
    if (!pTargetCs)
        throw Error(__LINE__, "RFExtend", "pTargetCs.get() != NULL", &g_conductorLogger,
                    log4cplus::ERROR_LOG_LEVEL);
    // The step goes back to FirstDetection because a first pose measured with the previous body
    // means nothing for the new one. reset() alone would keep the step.
    _pTargetCS = std::move(pTargetCs);
    _eStep = FirstDetection;
    _pProcessor->setRfRB(_pTargetCS->getPStiffset());
    reset();
}

bool RFExtend::rfDetected() const { return _pProcessor->rfDetected(); }

bool RFExtend::rfReliable() const
{
    if (!_pProcessor->rfDetected())
        throw Error(__LINE__, "RFExtend", "rfDetected()", &g_conductorLogger,
                    log4cplus::ERROR_LOG_LEVEL);
    return _pProcessor->rfReliable();
}

// Stopping before starting gives each attempt its own item in the survey, so a retry is not mixed
// with the pass it replaces.
void RFExtend::restartItemLog()
{
    OmbrelSurvey& survey = OmbrelSurvey::getInstance();
    survey.stopItemLog(OmbrelSurvey::DETECTION);
    survey.startItemLog(OmbrelSurvey::DETECTION);
}

// Leaves _eStep and _mFirstRfTransform alone. A retry during SecondDetection therefore repeats
// only that pass and still compares it with the first pose.
void RFExtend::reset()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFExtend::reset()");
    restartItemLog();
    _nState = 0;
    _pProcessor->init();
}

void RFExtend::onImages(grabMaster::GrabParams& params, const ImageSample& image0,
                        const ImageSample& image1)
{
    if (_pProcessor->state() >= SensorProcessor::Cancelled) return;
    const SensorProcessor::ProcessResult r = _pProcessor->process(params, image0, image1);
    // Taken before the step can change below, so that progress is reported for the pass this pair
    // belongs to.
    const bool first = _eStep == FirstDetection;
    if (r == SensorProcessor::Acquired) {
        // The final progress goes out ahead of the computation, so the client receives it before
        // onFailed, onMovePlease or onDone.
        if (measuring() && _pAnswerCB)
            _pAnswerCB->onProgress(first, _pProcessor->getDetectionProgress(), false);
        if (_pProcessor->process() != SensorProcessor::Computed) {
            _nState = 1;
            if (_pAnswerCB) _pAnswerCB->onFailed();
            return;
        }
        _nState = 2;
        MatrixTH result;
        _pProcessor->getRfData(result);
        if (_eStep == FirstDetection) {
            _mFirstRfTransform = result;
            _eStep = WaitMove;
            // From here the processor only watches the frame while the user moves it; onMoved()
            // turns the handling back on. State 2 during the wait also makes onSensorFailed() and
            // onRetry() return early, which protects the first pose.
            _pProcessor->init();
            _pProcessor->handleDetected(false);
            if (_pAnswerCB) _pAnswerCB->onMovePlease();
        } else if (_eStep == SecondDetection) {
            _mSecondRfTransform = result;
            // Both poses map sensor to frame, so first * inverse(second) maps coordinates in the
            // moved frame to the old one. With pure shifts of 100 mm and then 70 mm along x, the
            // result is a shift of +30 mm: the new origin lies at x = 30 in the old frame.
            const MatrixTH motion(_mFirstRfTransform * _mSecondRfTransform.inverse());
            if (_pTargetCS) _pTargetCS->moveRbBase(motion);
            _eStep = Finished;
            if (_pAnswerCB) _pAnswerCB->onDone();
            OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::DETECTION);
            autoDestroy(0);
        }
    } else if (r == SensorProcessor::Cancelled) {
        _nState = 1;
        _pProcessor->init();
        _pProcessor->handleDetected(false);
        if (_pAnswerCB) _pAnswerCB->onCancelled();
    } else if (measuring() && _pAnswerCB) {
        _pAnswerCB->onProgress(first, _pProcessor->getDetectionProgress(),
                               r == SensorProcessor::AgainSuccess);
    }
}

void RFExtend::onMoved()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFExtend::onMoved()");
    _nState = 0;
    _eStep = SecondDetection;
    restartItemLog();
    _pProcessor->init();
    _pProcessor->handleDetected(true);
}

void RFExtend::onRetry()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFExtend::onRetry()");
    // Only a failed or cancelled pass can be repeated. If the devices are not ready, the state
    // stays 1, so the user can try again later.
    if (_nState != 1) return;
    if (devicesReady(_pGearHub))
        reset();
    else if (_pAnswerCB)
        _pAnswerCB->onCancelled();
}

void RFExtend::onAbort()
{
    SCOPE_TRACE(t_, g_conductorLogger, "RFExtend::onAbort()");
    // A second abort, or one after onDone, must not stop the item log or schedule the destruction
    // twice.
    if (_eStep == Finished) return;
    _nState = 2;
    _eStep = Finished;
    OmbrelSurvey::getInstance().stopItemLog(OmbrelSurvey::DETECTION);
    autoDestroy(0);
}

void RFExtend::onButton(unsigned long, ButtonsStatus, ButtonsEvents events)
{
    // A click on the first button that restarts the pass sets _nState to 0, so the test for the
    // third button then fails and retry wins over abort when both are clicked. With devices not
    // ready the state is still 1 and the abort goes through.
    if (events.button[0] == BE_Clicked && measuring() && _nState == 1) {
        if (_pAnswerCB) _pAnswerCB->onProgress(_eStep == FirstDetection, 0, false);
        onRetry();
    }
    if (events.button[1] == BE_Clicked && _eStep == WaitMove) onMoved();
    if (events.button[2] == BE_Clicked && measuring() && _nState == 1) {
        if (_pAnswerCB) _pAnswerCB->onProgress(_eStep == FirstDetection, 0, false);
        onAbort();
    }
}

void RFExtend::onSensorFailed()
{
    // A failure counts only while a pass is open; one that has already failed or been computed
    // keeps its outcome.
    if (_nState != 0) return;
    _nState = 1;
    _pProcessor->init();
    _pProcessor->handleDetected(false);
    if (_pAnswerCB) _pAnswerCB->onCancelled();
}

}  // namespace oapm
