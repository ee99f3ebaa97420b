/*
 * Runs one or two cameras as a stream that queued grabs interrupt, driven by the messages of a
 * hidden window, so nothing progresses unless its thread pumps messages. A posted message makes
 * the next request current and configures the cameras, at once or after the trigger commander's
 * answer. New-image messages then search the buffers for an image or a synchronous couple, which
 * passes the parameter applier and the regulator until the request succeeds or fails. The callback
 * is told, and the next request is posted or a retry timed. _currentGrab links these steps; while
 * it is empty, captured images are ignored.
 */
#include "acquisition/grabmaster/GrabMaster.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <boost/make_shared.hpp>
#include <mutex>

#include "acquisition/grabmaster/CamVideoPrmsRegulator.h"
#include "acquisition/grabmaster/GrabMasterLogger.h"
#include "acquisition/grabmaster/ImagesReceiver.h"
#include "acquisition/grabmaster/ImagesSyncCriterion.h"
#include "acquisition/grabmaster/PairTrace.h"
#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ImageSample.h"
#include "platform/hwgate/TemperatureGrabber.h"
#include "platform/hwgate/TrigSigCmder.h"
#include "platform/mishap/Error.h"
#include "platform/pixops/IImage.h"
#include "platform/timekeep/WinChrono.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "platform/win/Window.h"

namespace grabMaster {

namespace {

#undef GRABMASTER_SOURCE
#define GRABMASTER_SOURCE "GrabMaster"
constexpr const char* kWndClass = "GrabMasterWndClass";
constexpr win::UINT kNewImageMsg = win::WM_APP + 3;
constexpr win::UINT kProcessQueueMsg = win::WM_APP + 4;
constexpr win::UINT_PTR kFrameRateTimer = 0;
constexpr win::UINT_PTR kTimeoutTimer = 1;
constexpr win::UINT_PTR kRetryTimer = 2;
constexpr unsigned int kTickMs = 1000;
constexpr unsigned int kRetryMs = 1000;
// Wait for a camera's trigger-ready flag when the request has no time-out.
constexpr double kTriggerReadyWaitMs = 1000.0;

// GUIDs of the cameras held by live controls.
std::set<su::CamGUID>& usedCamGUIDs(std::unique_lock<std::mutex>& lock)
{
    static std::mutex mutex;
    static std::set<su::CamGUID> used;
    // The lock goes out through the parameter, because the returned reference is guarded for as
    // long as the caller keeps it.
    lock = std::unique_lock<std::mutex>(mutex);
    return used;
}

bool isUsed(const su::CamGUID& guid)
{
    std::unique_lock<std::mutex> lock;
    return usedCamGUIDs(lock).count(guid) != 0;
}

void setUsed(const su::CamGUID& guid, bool used)
{
    std::unique_lock<std::mutex> lock;
    auto& set = usedCamGUIDs(lock);
    if (used)
        set.insert(guid);
    else
        set.erase(guid);
}

void checkConnectedListed(const su::CamGUID& guid)
{
    std::set<su::CamGUID> list;
    videoServer().getCamsList(list);
    GRABMASTER_CHECK(list.count(guid) != 0,
                     guid.to_string() + " doesn't correspond to a connected camera GUID!");
}

// Asking may change the camera: a feature that is supported but off is switched on here, and
// counts as available if that succeeds.
bool featureAvailable(IEEE1394Camera& camera, SmartFeatureEnum feature)
{
    return camera.isSmartFeatureEnabled(feature) || camera.enableSmartFeature(feature, true);
}

}  // namespace

// The first four features are indispensable, and one missing makes the camera incompatible. The
// others merely lower the degree: a camera without a temperature sensor is CID_Partial, which the
// create functions accept.
CamIncompatibilityDeg CamCompatibility::degree() const
{
    if (!bModelSupported || !bFirmwareSupported || !bExtendedDataStream || !bCycleTimeStamp)
        return CID_Incompatible;
    if (bDCAM && bDCAMInImage && bGPIOStatus && bTemperature && bShutterTimeBase && bFrameCounter)
        return CID_Compatible;
    return CID_Partial;
}

void GrabMasterImageCB::setGrabMaster(GrabMaster* owner, const su::CamGUID& guid)
{
    _pOwner = owner;
    _guid = guid;
}

void GrabMasterImageCB::imageCB()
{
    if (_pOwner) _pOwner->imageCB(_guid);
}

// The four commander answers go to one handler, which tells them apart by its own flags and not by
// the kind of call. With no owner the answer is dropped.
void TrigCmdMk1CB::onOneshot(unsigned long, bool bSuccess)
{
    if (_pOwner) _pOwner->onTrigSigCmderWorkDone(bSuccess);
}

void TrigCmdMk1CB::onStartMultishot(unsigned long, bool bSuccess)
{
    if (_pOwner) _pOwner->onTrigSigCmderWorkDone(bSuccess);
}

void TrigCmdMk1CB::onStopMultishot(unsigned long, bool bSuccess)
{
    if (_pOwner) _pOwner->onTrigSigCmderWorkDone(bSuccess);
}

void TrigCmdMk1CB::onSetSigPulseWidth(unsigned long, bool bSuccess)
{
    if (_pOwner) _pOwner->onTrigSigCmderWorkDone(bSuccess);
}

// Creation and binding.

boost::shared_ptr<GrabMaster> GrabMaster::createStereoGrabMaster(const su::CamGUID& cam0,
                                                                 const su::CamGUID& cam1)
{
    // The checks come before the construction, because the constructor already binds the cameras
    // to its receiver and starts a timer.
    GRABMASTER_CHECK(cam0 != cam1, "cam0guid and cam1guid cannot be equal!");
    checkConnectedListed(cam0);
    checkConnectedListed(cam1);
    GRABMASTER_CHECK(!isUsed(cam0), cam0.to_string() + " already used by another GrabMaster object!");
    GRABMASTER_CHECK(!isUsed(cam1), cam1.to_string() + " already used by another GrabMaster object!");
    boost::shared_ptr<GrabMaster> control(new GrabMaster(cam0, cam1));
    // Fills _compat and chooses the synchronisation criterion, so it must run before the degrees
    // are read.
    control->onVideoDevicesRetrieved();
    GRABMASTER_CHECK(control->_compat[0].degree() != CID_Incompatible, "camera 0 unsupported");
    GRABMASTER_CHECK(control->_compat[1].degree() != CID_Incompatible, "camera 1 unsupported");
    // Marked last, so a control refused above leaves the cameras free for another attempt.
    setUsed(cam0, true);
    setUsed(cam1, true);
    return control;
}

boost::shared_ptr<GrabMaster> GrabMaster::createMonoGrabMaster(const su::CamGUID& cam)
{
    checkConnectedListed(cam);
    GRABMASTER_CHECK(!isUsed(cam), cam.to_string() + " already used by another GrabMaster object!");
    // The empty second GUID stands for the absent camera; it tests false, which the destructor
    // uses to skip it.
    boost::shared_ptr<GrabMaster> control(new GrabMaster(cam, su::CamGUID()));
    control->onVideoDevicesRetrieved();
    GRABMASTER_CHECK(control->_compat[0].degree() != CID_Incompatible, "camera unsupported");
    setUsed(cam, true);
    return control;
}

// The control is live when this returns: the tick timer runs, the cameras signal the receiver's
// events and a queue request is posted. Compatibility is not known yet; onVideoDevicesRetrieved
// has to follow.
GrabMaster::GrabMaster(const su::CamGUID& cam0, const su::CamGUID& cam1)
    : _cam0GUID(cam0), _cam1GUID(cam1)
{
    _defaultStreamingParams.setId("streaming");
    _defaultStreamingParams.setGrabStatus(GrabParams::GS_Streaming);
    _defaultStreamingParams.camVideoCfg(su::Camera0).setTrigStatus(CamVideoCfg::TS_FreeRun);
    _defaultStreamingParams.camVideoCfg(su::Camera1).setTrigStatus(CamVideoCfg::TS_FreeRun);
    _pReceiver = std::make_unique<ImagesReceiver>();
    _meanCtrl[0] = std::make_unique<MeanImgCtrl>();
    _meanCtrl[1] = std::make_unique<MeanImgCtrl>();
    const int nbCams = isMonoscopic() ? 1 : 2;
    for (int i = 0; i < nbCams; ++i) {
        _appliers[i].setNbMaxIter(10);
        _appliers[i].setNbRequiredIter(5);
        _appliers[i].setCamera(&videoServer().getCamera(i == 0 ? _cam0GUID : _cam1GUID));
    }
    _frameRateComputer.setAgeMin(1500.0);
    // The timer, the receiver and the first queue request address this window, so it is created
    // before them.
    _hWnd = createHiddenWindow(&GrabMaster::WindowProc, kWndClass, this);
    win::SetTimer(_hWnd, kFrameRateTimer, kTickMs);
    _pReceiver->run(_hWnd);
    cam(su::Camera0).setNewImageEvent(_pReceiver->getNewImageCam0Evt());
    if (!isMonoscopic()) cam(su::Camera1).setNewImageEvent(_pReceiver->getNewImageCam1Evt());
    // With the queue still empty, this message starts the default streaming as soon as the thread
    // pumps messages.
    requestProcessGrabQueue();
}

GrabMaster::~GrabMaster()
{
    // The commander may still hold the callback.
    if (_pTrigCmdCB) _pTrigCmdCB->detach();
    setUsed(_cam0GUID, false);
    // An exception that left the destructor would end the program, so a camera that fails to stop
    // is logged instead.
    swallowErrors("~GrabMaster", [this] { stopAcquisition(); });
    if (!isMonoscopic()) setUsed(_cam1GUID, false);
    // The cameras no longer signal this control's events.
    for (const su::CamGUID& guid : {_cam0GUID, _cam1GUID}) {
        // The receiver supplied these events, so the cameras must let go of them before it is
        // destroyed below.
        if (guid && testCameraConnected(guid)) videoServer().getCamera(guid).setNewImageEvent(nullptr);
    }
    destroyHiddenWindow(_hWnd, kWndClass);
    _meanCtrl[0].reset();
    _meanCtrl[1].reset();
    _pReceiver.reset();
}

void GrabMaster::onVideoDevicesRetrieved()
{
    onVideoDeviceRetrieved(su::Camera0);
    if (isMonoscopic()) return;
    onVideoDeviceRetrieved(su::Camera1);
    // Hardware dates can be compared when both cameras stamp them; one camera without the stamp
    // moves the couple to software dates. Each call makes a new criterion, so an interval set on
    // the earlier one has to be set again.
    if (_compat[0].bCycleTimeStamp && _compat[1].bCycleTimeStamp)
        _pSyncCriterion = boost::make_shared<ImagesSyncCriterionByHWDate>();
    else
        _pSyncCriterion = boost::make_shared<ImagesSyncCriterionBySWDate>();
}

void GrabMaster::onVideoDeviceRetrieved(su::StereoCamId id)
{
    IEEE1394Camera& camera = cam(id);
    // The camera is initialised and tested with its acquisition stopped, and started again
    // afterwards only if it was running on entry.
    const bool wasAcquiring = camera.isAcquisitionStarted();
    if (wasAcquiring) camera.stopAcquisition();
    if (!camera.isInitialized()) camera.init();
    camera.setNewImageEvent(id == su::Camera0 ? _pReceiver->getNewImageCam0Evt()
                                              : _pReceiver->getNewImageCam1Evt());
    // Besides answering, the test can switch features on, so the camera's image data may differ
    // from here on.
    _compat[id] = testCameraSupported(getCamGUID(id));
    _appliers[id].setCamera(&camera);
    if (wasAcquiring) camera.startAcquisition();
}

// Queries.

su::CamGUID GrabMaster::getCamGUID(su::StereoCamId id) const
{
    GRABMASTER_CHECK(id == su::Camera0 || id == su::Camera1, "invalid stereoCamId");
    return id == su::Camera0 ? _cam0GUID : _cam1GUID;
}

// Looks the camera up at the video server on each call. Code that may meet an unplugged camera
// asks testCameraConnected first, as stopAcquisition does.
IEEE1394Camera& GrabMaster::cam(su::StereoCamId id)
{
    GRABMASTER_CHECK(id == su::Camera0 || id == su::Camera1, "invalid stereoCamId");
    GRABMASTER_CHECK(!(id == su::Camera1 && isMonoscopic()), "Camera1 doesn't exist in monoscopic mode");
    return videoServer().getCamera(getCamGUID(id));
}

const IEEE1394Camera& GrabMaster::cam(su::StereoCamId id) const
{
    // The cast is harmless to the control itself, since the other overload changes no member.
    return const_cast<GrabMaster*>(this)->cam(id);
}

bool GrabMaster::testCameraConnected(const su::CamGUID& guid)
{
    // The allocation is tested first so that the question does not touch a video server that is
    // not there.
    return isVideoServerAllocated() && videoServer().testCameraConnected(guid);
}

bool GrabMaster::testCameraConnected(su::StereoCamId id) const
{
    GRABMASTER_CHECK(id == su::Camera0 || id == su::Camera1, "invalid stereoCamId");
    GRABMASTER_CHECK(!(id == su::Camera1 && isMonoscopic()), "Camera1 doesn't exist in monoscopic mode");
    return testCameraConnected(getCamGUID(id));
}

bool GrabMaster::testCameraCommunication(su::StereoCamId id)
{
    return testCameraConnected(id) && cam(id).testCommunication();
}

CamCompatibility GrabMaster::testCameraSupported(const su::CamGUID& guid)
{
    IEEE1394Camera& camera = videoServer().getCamera(guid);
    CamCompatibility c;
    const int model = static_cast<int>(camera.getModel());
    // Models 1 to 7 and 9 pass; 8 and those above 9 do not.
    c.bModelSupported = (model >= 1 && model <= 7) || model == 9;
    // The firmware matters for model 1 alone. Other models get 0, which passes the next test,
    // while model 1 is refused with firmware 27, 28 or 29.
    const unsigned long firmware = model == 1 ? camera.getFirmwareVersion() : 0;
    c.bFirmwareSupported = !(model == 1 && firmware >= 27 && firmware <= 29);
    c.bExtendedDataStream = featureAvailable(camera, sfExtendedDataStream);
    c.bCycleTimeStamp = featureAvailable(camera, sfCycleTimeStamp);
    c.bFrameCounter = featureAvailable(camera, sfFrameCounter);
    c.bDCAM = featureAvailable(camera, sfDCAM);
    // Not probed separately: it follows the answer for sfDCAM.
    c.bDCAMInImage = c.bDCAM;
    c.bGPIOStatus = featureAvailable(camera, sfGPIOStatus);
    c.bTemperature = camera.isTemperatureAvailable();
    c.bShutterTimeBase = featureAvailable(camera, sfShutterTimeBase);
    return c;
}

CamCompatibility GrabMaster::testCameraSupported(su::StereoCamId id) const
{
    GRABMASTER_CHECK(id == su::Camera0 || id == su::Camera1, "invalid stereoCamId");
    GRABMASTER_CHECK(!(id == su::Camera1 && isMonoscopic()), "Camera1 doesn't exist in monoscopic mode");
    return _compat[id];
}

// Configuration.

void GrabMaster::setTemperatureGrabber(const boost::shared_ptr<TemperatureGrabber>& grabber)
{
    _pTemperatureGrabber = grabber;
}

void GrabMaster::setTrigSigCmder(const boost::shared_ptr<TrigSigCmder>& cmder)
{
    // The previous commander may still owe an answer, which must not be taken for one from the new
    // commander. A null commander is accepted; requests that use its signal are then refused by
    // checkGrabParamsIntegrity.
    if (_pTrigCmdCB) _pTrigCmdCB->detach();
    _pTrigSigCmder = cmder;
    _pTrigCmdCB = boost::make_shared<TrigCmdMk1CB>(this);
    if (_pTrigSigCmder) _pTrigSigCmder->setCB(_pTrigCmdCB);
}

void GrabMaster::setDefaultStreamingParams(const GrabParams& params)
{
    GRABMASTER_CHECK(params.getGrabStatus() == GrabParams::GS_Streaming,
                     "invalid grab status (must equal GS_Streaming)");
    _defaultStreamingParams = params;
    _bDefaultRefused = false;  // a set asked anew is tried
    // A running grab finishes before the new set is used, whereas a running stream gives way to it
    // when the message arrives.
    requestProcessGrabQueue();
}

void GrabMaster::ignoreAcqTimeout(bool ignore)
{
    if (ignore == _bAcqTimeoutIgnored) return;
    _bAcqTimeoutIgnored = ignore;
    // Without a request, or with one that ignores its own time-out, there is no timer to adjust.
    // Switching the time-out back on counts its full length from now, not from the start of the
    // request.
    if (!_currentGrab || _currentGrab->isAcqTimeoutIgnored()) return;
    if (ignore)
        disarmTimeout();
    else
        armTimeout(_currentGrab->getAcqTimeout());
}

bool GrabMaster::setImgSyncCriterionMaxDateInterval(double ms)
{
    // dynamic_cast of a null pointer gives null, so a monoscopic control, which has no criterion,
    // ends at the final false.
    if (auto* hw = dynamic_cast<ImagesSyncCriterionByHWDate*>(_pSyncCriterion.get())) {
        hw->setMaxDateInterval(ms);
        return true;
    }
    if (auto* sw = dynamic_cast<ImagesSyncCriterionBySWDate*>(_pSyncCriterion.get())) {
        sw->setMaxDateInterval(ms);
        return true;
    }
    return false;
}

bool GrabMaster::syncImgsOnTimeShutterSubtracted(bool on)
{
    auto* hw = dynamic_cast<ImagesSyncCriterionByHWDate*>(_pSyncCriterion.get());
    // The option exists for hardware dates alone; false tells the caller that the setting had no
    // effect.
    if (!hw) return false;
    hw->syncOnTimeShutterSubtracted(on);
    return true;
}

// Grabbing.

void GrabMaster::grab(GrabParams& params)
{
    GRABMASTER_CHECK(params.getGrabStatus() == GrabParams::GS_Grab,
                     "invalid grab status (must equal GS_Grab)");
    // The request starts when the posted message reaches processGrabQueue, not inside this call,
    // and its outcome comes through the events callback.
    _grabQueue.push_back(params);
    requestProcessGrabQueue();
}

void GrabMaster::cancelGrab()
{
    // While the commander works, its answer is still due and would meet whatever request is
    // current, so the cancellation is noted and carried out by onTrigSigCmderWorkDone. A cancelled
    // request gets no callback.
    if (_bTrigSigCmderWorking)
        _bCancelRequested = true;
    else
        _currentGrab.reset();
    _grabQueue.clear();
    requestProcessGrabQueue();
}

void GrabMaster::requestProcessGrabQueue()
{
    // Posted rather than called, so that a handler can ask for it without re-entering the request
    // it is in. Extra messages are ignored during a grab, but during streaming each one applies
    // the streaming set again.
    win::PostMessage(_hWnd, kProcessQueueMsg, 0, 0);
}

// Makes the next request current and starts it; false means that nothing was started. A grab in
// progress is left alone, while a stream is replaced. Queued grabs come first, then streaming.
bool GrabMaster::processGrabQueue()
{
    if (_currentGrab && _currentGrab->getGrabStatus() == GrabParams::GS_Grab) return false;
    // No other request may start while the commander owes an answer, because that answer goes to
    // the request then held in _currentGrab.
    if (_bTrigSigCmderWorking) {
        _bProcessGrabQueueDeferred = true;
        requestProcessGrabQueue();
        return false;
    }
    _bRestoringTaken = false;
    if (!_grabQueue.empty()) {
        do {
            _currentGrab = _grabQueue.front();
            _grabQueue.pop_front();
        } while (_currentGrab->getGrabStatus() != GrabParams::GS_Grab && !_grabQueue.empty());
    } else if (_bDefaultRefused && _takenStreamingParams) {
        // The caller's default was refused, so the set that the cameras last took runs instead.
        // The flag lets a refusal of this set end the fallback rather than repeat it.
        _currentGrab = *_takenStreamingParams;
        _bRestoringTaken = true;
    } else {
        _currentGrab = _defaultStreamingParams;
    }
    processGrabRequest();
    return true;
}

double GrabMaster::chrono() const
{
    return videoServer().getChrono();
}

// Starts _currentGrab: fills its open values, checks it, stops the cameras if needed and
// configures them. A failure ends either in the streaming fallback or in onGrabError followed by
// the choice of the next request.
void GrabMaster::processGrabRequest()
{
    // This refers into _currentGrab, which the fallback and onGrabError reset, so p must not be
    // used after them.
    GrabParams& p = *_currentGrab;
    // The accumulators restart here, otherwise images left from an earlier, unfinished mean would
    // count in this one.
    if (p.getGrabStatus() == GrabParams::GS_Grab && p.getNbImgForMean() > 1) {
        _meanCtrl[0]->init(p.getNbImgForMean());
        _meanCtrl[1]->init(p.getNbImgForMean());
    }
    // Noted before anything can fail, because onGrabRequestProcessDone runs when _currentGrab is
    // already empty and still needs to know what kind of request ended.
    _bLastRequestWasOneShotGrab = p.getGrabStatus() == GrabParams::GS_Grab;
    std::string error;
    // A missing camera skips the streaming fallback below, since another parameter set would not
    // help.
    if (!testCameraConnected(su::Camera0)) {
        error = "cam(Camera0) is not connected";
    } else if (!isMonoscopic() && !testCameraConnected(su::Camera1)) {
        error = "cam(Camera1) is not connected";
    } else {
        try {
            // The time-out starts before the cameras are configured, so the wait for the trigger
            // commander counts too.
            if (_bAcqTimeoutIgnored || p.isAcqTimeoutIgnored())
                disarmTimeout();
            else
                armTimeout(p.getAcqTimeout());
            // Holds the start date for now; the end of the request replaces it by the difference.
            // A start at 5000 and an end at 5200 give 200.
            p.setElapsedTime(chrono());
            // Must precede the check: a trigger status left open is filled from the camera, and
            // the check passes over one that is still ignored.
            updateGrabRequestOnProcessStart(p);
            checkGrabParamsIntegrity(p);
            if (cam(su::Camera0).isAcquisitionStarted() ||
                (!isMonoscopic() && cam(su::Camera1).isAcquisitionStarted())) {
                if (p.getShotMode() == GrabParams::SM_Streaming) {
                    // A stream is interrupted only if one camera's new configuration requires it,
                    // and then both cameras stop together.
                    if (p.camVideoCfg(su::Camera0).requestAcqStop(cam(su::Camera0)) ||
                        (!isMonoscopic() &&
                         p.camVideoCfg(su::Camera1).requestAcqStop(cam(su::Camera1))))
                        stopAcquisition();
                } else {
                    // Outside the streaming shot mode the cameras stop in any case;
                    // applyCamVideoCfg starts them again.
                    stopAcquisition();
                }
            }
            // If the commander was given work, the cameras are configured later, by
            // onTrigSigCmderWorkDone. Doing it here as well would apply the request before the
            // trigger signal is ready.
            if (!trigSigCmderWorking(p)) {
                applyCamVideoCfg(p);
                noteStreamingTaken(p);
            }
            return;
        } catch (const Error& e) {
            error = errorMessage(e);
            if (error.empty()) error = "Error caught in GrabMaster::processGrabRequest; no description available";
        }
        // Reached after a caught error. True means that the stream goes on with an earlier set and
        // that the reporting is already done.
        if (fallBackToTakenStreaming(error)) return;
    }
    // No image belongs to this failure, so the callback receives empty samples.
    ImageSample none0, none1;
    if (isMonoscopic())
        onGrabError(none0, GE_ProcessingError, error);
    else
        onGrabError(none0, none1, GE_ProcessingError, error);
    onGrabRequestProcessDone();
}

void GrabMaster::updateGrabRequestOnProcessStart(GrabParams& p)
{
    // The width is filled only when the commander's signal is used, because
    // checkGrabParamsIntegrity refuses a width without that signal.
    if (p.isSensorIntrinsicTrigSignalUsed() && _pTrigSigCmder && p.isFlashPulseWidthIgnored())
        p.setFlashPulseWidth(_pTrigSigCmder->getSigPulseWidth());
    updateCamVideoCfgOnProcessStart(su::Camera0, p.camVideoCfg(su::Camera0));
    if (!isMonoscopic()) updateCamVideoCfgOnProcessStart(su::Camera1, p.camVideoCfg(su::Camera1));
}

// Values the caller left open take what the camera has at this moment, so an open value means "as
// it is now", including what an earlier request set.
void GrabMaster::updateCamVideoCfgOnProcessStart(su::StereoCamId id, CamVideoCfg& cfg)
{
    IEEE1394Camera& camera = cam(id);
    if (cfg.isROIOffsetIgnored()) {
        int left = 0, top = 0;
        camera.getPos(left, top);
        cfg.setROIOffset(RoiOffset(static_cast<unsigned long>(left), static_cast<unsigned long>(top)));
    }
    if (cfg.isROISizeIgnored()) {
        int width = 0, height = 0;
        camera.getSize(width, height);
        cfg.setROISize(RoiSize(static_cast<unsigned long>(width), static_cast<unsigned long>(height)));
    }
    if (cfg.isPacketSzIgnored())
        cfg.setPacketSz(static_cast<unsigned long>(camera.getNbBytesPerPacket()));
    if (cfg.isShutterIgnored()) cfg.setShutter(camera.getShutter());
    // If the camera itself reports no usable gain, the gain stays open instead of receiving a
    // meaningless value.
    if (cfg.isGainIgnored() && !camera.isGainValueIgnored(gs_default))
        cfg.setGain(camera.getGain(gs_default));
    if (cfg.isTrigStatusIgnored())
        cfg.setTrigStatus(camera.isTriggerTurnedOn() ? CamVideoCfg::TS_Triggered : CamVideoCfg::TS_FreeRun);
    // Only the camera's strobe ids have a port (a camera may have fewer than four).
    const unsigned long nbPorts = camera.getNbStrobeOutputPorts();
    for (int i = 0; i < CamVideoCfg::NbStrobes && static_cast<unsigned long>(i) < nbPorts; ++i) {
        if (!cfg.isStrobeStatusIgnored(i)) continue;
        const unsigned long port = camera.getStrobeOutputPortId(static_cast<unsigned long>(i));
        // The strobe stays ignored in the configuration, so nothing is requested of a port that
        // cannot do it.
        if (!camera.isStrobeOutputPortIdValid(port) || !camera.isStrobeOutputFeatureSupported(port))
            continue;
        cfg.setStrobeStatus(i, camera.isStrobeOutputEnabled(port) ? CamVideoCfg::SS_On : CamVideoCfg::SS_Off);
    }
}

// Refuses combinations that could not complete, before the cameras' settings are touched. One-shot
// and the commander's signal both need triggered cameras, the signal needs a commander, and a
// flash width needs the signal.
void GrabMaster::checkGrabParamsIntegrity(const GrabParams& prms) const
{
    // A one-shot request sends one trigger, so a mean of 4, for example, would wait for three
    // images that do not come.
    GRABMASTER_CHECK(!(prms.getShotMode() == GrabParams::SM_Oneshot && prms.getNbImgForMean() > 1),
                     "!(prms.getShotMode()==GrabParams::SM_Oneshot && prms.getNbImgForMean()>1)");
    const auto& cfg0 = prms.camVideoCfg(su::Camera0);
    if (!cfg0.isTrigStatusIgnored()) {
        GRABMASTER_CHECK(!(prms.getShotMode() == GrabParams::SM_Oneshot &&
                           cfg0.getTrigStatus() == CamVideoCfg::TS_FreeRun),
                         "!(prms.getShotMode()==GrabParams::SM_Oneshot && "
                         "prms.camVideoCfg(Camera0).getTrigStatus()==CamVideoCfg::TS_FreeRun)");
        GRABMASTER_CHECK(!(prms.isSensorIntrinsicTrigSignalUsed() &&
                           cfg0.getTrigStatus() == CamVideoCfg::TS_FreeRun),
                         "!(prms.isSensorIntrinsicTrigSignalUsed() && "
                         "prms.camVideoCfg(Camera0).getTrigStatus()==CamVideoCfg::TS_FreeRun)");
    }
    const auto& cfg1 = prms.camVideoCfg(su::Camera1);
    if (!isMonoscopic() && !cfg1.isTrigStatusIgnored()) {
        GRABMASTER_CHECK(!(prms.getShotMode() == GrabParams::SM_Oneshot &&
                           cfg1.getTrigStatus() == CamVideoCfg::TS_FreeRun),
                         "!(prms.getShotMode()==GrabParams::SM_Oneshot && "
                         "prms.camVideoCfg(Camera1).getTrigStatus()==CamVideoCfg::TS_FreeRun)");
        GRABMASTER_CHECK(!(prms.isSensorIntrinsicTrigSignalUsed() &&
                           cfg1.getTrigStatus() == CamVideoCfg::TS_FreeRun),
                         "!(prms.isSensorIntrinsicTrigSignalUsed() && "
                         "prms.camVideoCfg(Camera1).getTrigStatus()==CamVideoCfg::TS_FreeRun)");
    }
    GRABMASTER_CHECK(!(!prms.isFlashPulseWidthIgnored() && !prms.isSensorIntrinsicTrigSignalUsed()),
                     "!(!prms.isFlashPulseWidthIgnored() && !prms.isSensorIntrinsicTrigSignalUsed())");
    GRABMASTER_CHECK(!(!_pTrigSigCmder && prms.isSensorIntrinsicTrigSignalUsed()),
                     "!(!_pTrigSigCmder && prms.isSensorIntrinsicTrigSignalUsed())");
}

// Brings the commander's multishot state and pulse width to what the request needs, with at most
// one call. True means that a call was made and that onTrigSigCmderWorkDone goes on with the
// request.
bool GrabMaster::trigSigCmderWorking(const GrabParams& p)
{
    _bTrigSigCmderWorking = false;
    if (!_pTrigSigCmder) return false;
    TrigSigCmder& cmder = *_pTrigSigCmder;
    unsigned long width = TrigSigCmder::kCurrentPulseWidth;
    // An equal width is not sent: a request for 300 while the commander has 300 keeps
    // kCurrentPulseWidth and needs no call for the width.
    if (!p.isFlashPulseWidthIgnored() && p.getFlashPulseWidth() != cmder.getSigPulseWidth())
        width = p.getFlashPulseWidth();
    const bool streaming = p.getShotMode() == GrabParams::SM_Streaming;
    const bool intrinsic = p.isSensorIntrinsicTrigSignalUsed();
    // The lambdas hold references to locals, which is sound because the call is made before this
    // method returns.
    std::function<void()> call;
    // Multishot is off: streaming on the commander's signal starts it and passes the width along;
    // other requests need a call only for a new width.
    if (!cmder.isMultishotTriggering()) {
        if (streaming && intrinsic)
            call = [&] { cmder.startMultishot(width); };
        else if (width != TrigSigCmder::kCurrentPulseWidth)
            call = [&] { cmder.setSigPulseWidth(width); };
    } else if (!streaming) {
        // Multishot pulses would keep triggering during a single grab, so they are stopped first;
        // the new width travels in the same call.
        call = [&] { cmder.stopMultishot(width); };
    } else if (intrinsic) {
        // The pulses already run as wanted, so a new width is the only possible change.
        if (width != TrigSigCmder::kCurrentPulseWidth) call = [&] { cmder.setSigPulseWidth(width); };
    } else {
        // The stream does not use the commander's signal, so the pulses stop and the width stays.
        call = [&] { cmder.stopMultishot(TrigSigCmder::kCurrentPulseWidth); };
    }
    if (!call) return false;
    // Marked before the call, so that an answer given at once finds it.
    _bTrigSigCmderWorking = true;
    try {
        call();
    } catch (...) {
        // No answer follows a call that failed; with the flag left set, the queue would wait for
        // one.
        _bTrigSigCmderWorking = false;
        throw;
    }
    // This holds even if the answer came during the call. The request was then already carried on
    // there, and the caller must not configure the cameras a second time.
    return true;
}

// Resumes the request that trigSigCmderWorking suspended, or takes the answer to a one-shot
// trigger, depending on _bTrigSigCmderWorking.
void GrabMaster::onTrigSigCmderWorkDone(bool bSuccess)
{
    if (!_bTrigSigCmderWorking) {
        // The answer to a one-shot trigger: the images complete the request;
        // a failed trigger fails it.
        const bool oneshot = _bOneshotSent;
        _bOneshotSent = false;
        if (oneshot && !bSuccess && _currentGrab) {
            ImageSample none0, none1;
            if (isMonoscopic())
                onGrabError(none0, GE_TrigSigCmderFailure, "onTrigSigCmderWorkDone(bSuccess=false)");
            else
                onGrabError(none0, none1, GE_TrigSigCmderFailure,
                            "onTrigSigCmderWorkDone(bSuccess=false)");
            onGrabRequestProcessDone();
        }
        return;
    }
    // Cleared before anything else, since processGrabQueue starts nothing while it is set.
    _bTrigSigCmderWorking = false;
    ImageSample none0, none1;
    // A cancellation made during the wait takes effect now, whatever the answer was, and the next
    // request starts directly.
    if (_bCancelRequested) {
        _bCancelRequested = false;
        _currentGrab.reset();
        processGrabQueue();
    } else if (bSuccess) {
        // A time-out may have ended the request while the commander worked; there is then nothing
        // left to configure.
        if (_currentGrab) {
            std::string text;
            try {
                applyCamVideoCfg(*_currentGrab);
                noteStreamingTaken(*_currentGrab);
            } catch (const Error& e) {
                text = "Error in GrabMaster::onTrigSigCmderWorkDone, when applying cam video cfg: " +
                       errorMessage(e);
            }
            // The same choice as in processGrabRequest: a refused stream falls back to the earlier
            // set, and other failures are reported.
            if (!text.empty() && !fallBackToTakenStreaming(text)) {
                if (isMonoscopic())
                    onGrabError(none0, GE_ProcessingError, text);
                else
                    onGrabError(none0, none1, GE_ProcessingError, text);
                onGrabRequestProcessDone();
            }
        }
    } else {
        // A commander failure does not use the streaming fallback, because the cameras have
        // refused nothing.
        if (isMonoscopic())
            onGrabError(none0, GE_TrigSigCmderFailure, "onTrigSigCmderWorkDone(bSuccess=false)");
        else
            onGrabError(none0, none1, GE_TrigSigCmderFailure, "onTrigSigCmderWorkDone(bSuccess=false)");
        onGrabRequestProcessDone();
    }
    if (_bProcessGrabQueueDeferred) {
        _bProcessGrabQueueDeferred = false;
        requestProcessGrabQueue();
    }
}

// Configures the cameras, starts those that are stopped and, for a one-shot request, sends the
// trigger. Errors go to the caller, which decides between fallback and report.
void GrabMaster::applyCamVideoCfg(const GrabParams& p)
{
    const int nbCams = isMonoscopic() ? 1 : 2;
    for (int i = 0; i < nbCams; ++i) {
        const auto id = su::StereoCamId(i);
        IEEE1394Camera& camera = cam(id);
        p.camVideoCfg(id).applyToCamera(camera);
        _appliers[i].onApply(p.camVideoCfg(id), !camera.isAcquisitionStarted());
    }
    // A second loop, so that both cameras are configured before either one is started here.
    for (int i = 0; i < nbCams; ++i) {
        IEEE1394Camera& camera = cam(su::StereoCamId(i));
        if (!camera.isAcquisitionStarted()) camera.startAcquisition();
    }
    // In the other shot modes the images come without a trigger from here.
    if (p.getShotMode() != GrabParams::SM_Oneshot) return;
    if (p.isSensorIntrinsicTrigSignalUsed()) {
        GRABMASTER_CHECK(_pTrigSigCmder != nullptr,
                         "no trigger signal commander object specified: unable to trigger cameras "
                         "in the requested mode");
        // Set before the call, so that an answer given at once is recognised as the one-shot's.
        _bOneshotSent = true;
        _pTrigSigCmder->oneshot(TrigSigCmder::kCurrentPulseWidth);
        return;
    }
    // Software trigger, once every camera that tells is ready; the wait is
    // bounded by the request's time-out.
    const double limitMs = p.isAcqTimeoutIgnored() ? kTriggerReadyWaitMs : double(p.getAcqTimeout());
    // One clock serves both cameras: with a limit of 1000 ms, a first camera that takes 700 leaves
    // 300 for the second. The loop polls and blocks this thread meanwhile.
    WinChrono waited;
    for (int i = 0; i < nbCams; ++i) {
        IEEE1394Camera& camera = cam(su::StereoCamId(i));
        if (!camera.isTriggerReadyFeatureSupported()) continue;
        while (!camera.isTriggerReady())
            GRABMASTER_CHECK(waited.elapsed() < limitMs, "camera not ready for software trigger");
    }
    // One broadcast through Camera0 triggers the couple, instead of one command per camera with a
    // delay between them.
    cam(su::Camera0).softwareTriggerBroadcast();
}

// Remembers a streaming set once the cameras have taken it, as the one to return to if a later set
// is refused. It must be called after applyCamVideoCfg, because it reads the frame rate back from
// the cameras.
void GrabMaster::noteStreamingTaken(const GrabParams& p)
{
    if (p.getGrabStatus() != GrabParams::GS_Streaming) return;
    GrabParams taken = p;
    const int nbCams = isMonoscopic() ? 1 : 2;
    for (int i = 0; i < nbCams; ++i) {
        const IEEE1394Camera& camera = cam(su::StereoCamId(i));
        CamVideoCfg& cfg = taken.camVideoCfg(su::StereoCamId(i));
        if (!camera.isFrameRateFeatureAvailable()) continue;
        const bool on = camera.isFrameRateFeatureEnabled();
        // An open frame-rate setting is made explicit. Otherwise a later restore would leave in
        // place what a refused set had already changed.
        if (cfg.isFrameRateActivationIgnored()) cfg.enableFrameRate(on);
        // With the feature off the rate has no effect, so it is left out of the set.
        if (!cfg.isFrameRateEnabled())
            cfg.ignoreFrameRate();
        else if (cfg.isFrameRateIgnored() && on)
            cfg.setFrameRate(camera.getFrameRate());
    }
    _takenStreamingParams = std::move(taken);
    // Restoring the old set does not clear the refusal, so the same refusal is recognised if the
    // caller's set fails again.
    if (!_bRestoringTaken) _lastRefusal.clear();
}

// True if the refusal is dealt with and the stream will go on. False leaves the report to the
// caller: the request is a grab, no earlier set exists, or the earlier set was itself refused.
bool GrabMaster::fallBackToTakenStreaming(const std::string& error)
{
    if (!_currentGrab || _currentGrab->getGrabStatus() != GrabParams::GS_Streaming ||
        !_takenStreamingParams)
        return false;
    if (_bRestoringTaken) {
        // What the cameras took before is refused as well: the stream ends
        // as any, and its retry asks the caller's set again.
        _bDefaultRefused = false;
        // With nothing remembered, the next refusal cannot come back here until a stream has been
        // taken again.
        _takenStreamingParams.reset();
        return false;
    }
    // Resetting the cameras would not make them take it: the caller hears
    // of the refusal once, and the stream goes on with what they took (the
    // caller's set stays its default, asked again only when it is set anew).
    const bool told = error == _lastRefusal;
    if (!told)
        LOG4CPLUS_ERROR(g_grabMasterLogger, "the cameras refuse the streaming parameters ("
                                                << error << "); they stream on with the last ones they took");
    else
        LOG4CPLUS_DEBUG(g_grabMasterLogger, "streaming parameters refused again: " << error);
    _lastRefusal = error;
    _bDefaultRefused = true;
    // A refusal already told ends the request without a callback. This happens, for example, when
    // the caller sets the same refused default again; the branch below tells a new refusal and
    // stops the cameras as well.
    if (told) {
        disarmTimeout();
        _currentGrab.reset();
    } else {
        ImageSample none0, none1;
        if (isMonoscopic())
            onGrabError(none0, GE_ProcessingError, error);
        else
            onGrabError(none0, none1, GE_ProcessingError, error);
    }
    // _bDefaultRefused is set by now, so this message makes processGrabQueue choose the remembered
    // set, unless a grab is queued.
    requestProcessGrabQueue();
    return true;
}

void GrabMaster::onGrabError(const ImageSample& s0, const ImageSample& s1, GrabError kind,
                             const std::string& text)
{
    // The request has already ended, so a second failure for it is not reported.
    if (!_currentGrab) return;
    GrabParams copy = *_currentGrab;
    // Emptied before the callback, so that a handler finds no running request and may queue a new
    // one.
    _currentGrab.reset();
    if (!copy.isAcqTimeoutIgnored()) disarmTimeout();
    // A request that failed before it started took no time.
    const double now = chrono();
    // The stored value is the start date, and the difference is the time taken.
    copy.setElapsedTime(copy.isElapsedTimeAvailable() ? now - copy.getElapsedTime() : 0.0);
    for (const auto id : {su::Camera0, su::Camera1}) {
        if (id == su::Camera1 && isMonoscopic()) break;
        // Guarded per camera, so that one that fails to stop prevents neither the other's stop nor
        // the callback.
        swallowErrors("onGrabError", [&] {
            if (testCameraConnected(id) && cam(id).isAcquisitionStarted()) cam(id).stopAcquisition();
        });
    }
    if (!_pEventsCB) return;
    if (isMonoscopic())
        _pEventsCB->onGrabError(copy, s0, kind, text);
    else
        _pEventsCB->onGrabError(copy, s0, s1, kind, text);
}

void GrabMaster::onGrabError(const ImageSample& s, GrabError kind, const std::string& text)
{
    // For the monoscopic form, which passes on the first sample alone.
    onGrabError(s, s, kind, text);
}

// Called after a request has ended. A grab makes way for the next request at once, while a failed
// stream waits kRetryMs, so that a lasting fault does not restart the cameras in a tight loop.
void GrabMaster::onGrabRequestProcessDone()
{
    if (_bLastRequestWasOneShotGrab) {
        if (_grabQueue.empty()) _bLastRequestWasOneShotGrab = false;
        requestProcessGrabQueue();
    } else {
        win::SetTimer(_hWnd, kRetryTimer, kRetryMs);
    }
}

void GrabMaster::onAcqTimeout()
{
    if (_currentGrab) {
        // Composed before onGrabError, which empties _currentGrab.
        const std::string text =
            "no acquisition since " + std::to_string(_currentGrab->getAcqTimeout()) + " ms";
        ImageSample none0, none1;
        if (isMonoscopic())
            onGrabError(none0, GE_AcqTimeout, text);
        else
            onGrabError(none0, none1, GE_AcqTimeout, text);
    }
    _currentGrab.reset();
    // Posted at once even for a stream; the retry delay does not apply after a time-out.
    requestProcessGrabQueue();
}

void GrabMaster::stopAcquisition()
{
    for (const auto id : {su::Camera0, su::Camera1}) {
        if (id == su::Camera1 && isMonoscopic()) break;
        if (testCameraConnected(id) && cam(id).isAcquisitionStarted()) cam(id).stopAcquisition();
    }
}

bool GrabMaster::isAcquiring() const
{
    if (isMonoscopic()) return cam(su::Camera0).isAcquisitionStarted();
    // Both cameras must run. With one of the two stopped the answer is false, although
    // processGrabRequest still sees a running camera to stop.
    return cam(su::Camera0).isAcquisitionStarted() && cam(su::Camera1).isAcquisitionStarted();
}

// For steps whose failure must not interrupt what follows, such as the stops in the destructor and
// in onGrabError. It catches what derives from std::exception; anything else passes through.
void GrabMaster::swallowErrors(const char* where, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        LOG4CPLUS_ERROR(g_grabMasterLogger, "GrabMaster::" << where << ": " << e.what());
    }
}

// Window.

win::LRESULT GrabMaster::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                    win::LPARAM lParam)
{
    // The pointer is stored after the window is created, so messages sent during CreateWindowEx
    // find null and get the default handling.
    auto* self = reinterpret_cast<GrabMaster*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self) {
        // Nothing leaves the window procedure.
        try {
            self->dispatch(message, wParam);
        } catch (const std::exception& e) {
            LOG4CPLUS_ERROR(g_grabMasterLogger, "GrabMaster::WindowProc: " << e.what());
        } catch (...) {
            LOG4CPLUS_ERROR(g_grabMasterLogger, "GrabMaster::WindowProc: unknown exception");
        }
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

void GrabMaster::dispatch(win::UINT message, win::WPARAM wParam)
{
    switch (message) {
        case win::WM_TIMER:
            if (wParam == kFrameRateTimer) {
                // The tick lets the rate fall when images stop: once the window holds ticks alone,
                // 0 is reported instead of the last good rate.
                _frameRateComputer.countTick();
                double rate = 0.0;
                if (_frameRateComputer.computeFrameRate(rate) && _pEventsCB)
                    _pEventsCB->onFrameRate(rate);
            } else if (wParam == kTimeoutTimer) {
                // KillTimer does not remove a WM_TIMER that is already queued, so the flag is
                // tested again here.
                if (!_bAcqTimeoutIgnored) onTimeoutTimer();
            } else if (wParam == kRetryTimer) {
                // Windows timers repeat until killed, and one retry is wanted.
                win::KillTimer(_hWnd, kRetryTimer);
                // A request started in the meantime makes the retry needless, and running it would
                // apply a stream twice.
                if (!_currentGrab) processGrabQueue();
            }
            break;
        case kNewImageMsg:
            imageCB(wParam == 0 ? _cam0GUID : _cam1GUID);
            break;
        case kProcessQueueMsg:
            processGrabQueue();
            break;
        default:
            break;
    }
}

win::HWND GrabMaster::createHiddenWindow(win::WNDPROC proc, const char* className, void* owner)
{
    win::WNDCLASS cls;
    // The class is shared by the controls of the process: the first one registers it, later ones
    // find it. An error other than "does not exist" is a real failure.
    if (!win::GetClassInfo(nullptr, className, &cls)) {
        const win::DWORD err = win::GetLastError();
        GRABMASTER_CHECK(err == win::ERROR_CLASS_DOES_NOT_EXIST, win::FormatMessage(err));
        win::WNDCLASS reg;
        reg.style = 0;
        reg.lpfnWndProc = proc;
        reg.lpszClassName = className;
        win::RegisterClass(&reg);
    }
    win::HWND hwnd = win::CreateWindowEx(0, className, "", win::WS_POPUP | win::WS_DISABLED, 0, 0,
                                         0, 0, nullptr, nullptr);
    GRABMASTER_CHECK(hwnd != nullptr, win::FormatMessage(win::GetLastError()));
    // SetWindowLongPtr returns the previous value, which is 0 for a new window and also 0 on
    // failure. Only a last error cleared beforehand tells the two apart.
    win::SetLastError(0);
    win::SetWindowLongPtr(hwnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(owner));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        // The handle has not reached the caller yet, so nobody else could destroy the window. The
        // error code was saved before, as this call may change it.
        win::DestroyWindow(hwnd);
        GRABMASTER_THROW(win::FormatMessage(err));
    }
    return hwnd;
}

void GrabMaster::destroyHiddenWindow(win::HWND hwnd, const char* className)
{
    // The window goes first, since a class with an open window cannot be unregistered.
    if (hwnd) win::DestroyWindow(hwnd);
    // Refused while another control's window exists.
    win::UnregisterClass(className, nullptr);
}

// Image intake.

void GrabMaster::imageCB(const su::CamGUID& guid)
{
    if (isMonoscopic())
        imageCBMono(guid);
    else
        imageCBStereo(guid);
}

void GrabMaster::notifyReadyForImgReception(const ImagesReceiver::EventCounts* beforeIntake)
{
    _pReceiver->coupleProcessed(beforeIntake);
}

bool GrabMaster::timeoutApplies() const
{
    return !_bAcqTimeoutIgnored && _currentGrab && !_currentGrab->isAcqTimeoutIgnored();
}

void GrabMaster::armTimeout(unsigned long ms)
{
    // Setting a timer with an id in use replaces it, so arming again restarts the count. A hold
    // left from an earlier intake is lifted too.
    _bTimeoutHeld = false;
    win::SetTimer(_hWnd, kTimeoutTimer, static_cast<win::UINT>(ms));
}

void GrabMaster::disarmTimeout()
{
    _bTimeoutHeld = false;
    win::KillTimer(_hWnd, kTimeoutTimer);
}

// The timer itself keeps running; the flag makes onTimeoutTimer ignore it until restartTimeout.
void GrabMaster::killTimeout()
{
    if (timeoutApplies()) _bTimeoutHeld = true;
}

// Counts the full time-out again after each handled image or couple, so it limits the gap between
// images, not the length of the request. If the handler ended the request, nothing is armed.
void GrabMaster::restartTimeout()
{
    _bTimeoutHeld = false;
    if (timeoutApplies()) armTimeout(_currentGrab->getAcqTimeout());
}

void GrabMaster::onTimeoutTimer()
{
    // Held while a handler runs (and pumps messages): it counts again from
    // the handler's end.
    if (_bTimeoutHeld) return;
    onAcqTimeout();
}

namespace {

// Runs f when the scope ends.
template <class F>
struct OnExit {
    F f;
    ~OnExit() { f(); }
};

template <class F>
OnExit<F> onExit(F f)
{
    // Each OnExit object runs f when it is destroyed, so a copy would run it twice. Returned like
    // this, it is built directly in the caller's variable, which C++17 guarantees.
    return OnExit<F>{std::move(f)};
}

// Releases a captured sample at the end of the intake.
struct ReleaseOnExit {
    IEEE1394Camera* camera = nullptr;
    ~ReleaseOnExit()
    {
        // The test skips an image that was not captured or has already been released.
        if (camera && camera->isImageCaptured()) camera->releaseImage();
    }
};

}  // namespace

// Every intake ends with the couple-processed signal; one that searched the
// buffers passes the receiver's event counts read before it locked them.
void GrabMaster::imageCBMono(const su::CamGUID& guid)
{
    ImagesReceiver::EventCounts before{};
    const ImagesReceiver::EventCounts* searched = nullptr;
    // Placed before the first return, so that the receiver is told on every way out, exceptions
    // included. It reads searched at that moment: null until the buffers have been searched.
    // ReleaseOnExit is declared later and so destroyed earlier, which frees the image before the
    // signal goes out.
    const auto ready = onExit([&] { notifyReadyForImgReception(searched); });
    if (!testCameraConnected(guid)) return;
    IEEE1394Camera& camera = videoServer().getCamera(guid);
    boost::shared_ptr<ImageSample> sample;
    // Read before the lock, so that an image arriving during the search is not counted as already
    // seen.
    before = _pReceiver->eventsTaken();
    camera.lockImagesBuffer();
    try {
        // The first valid image in buffer order is taken, and captured while the buffer is still
        // locked.
        for (unsigned long pos = 0; pos < camera.getImagesBufferSize(); ++pos) {
            auto s = camera.getImagesBufferContent(pos);
            if (s && s->getValidity() != iv_invalid) {
                sample = camera.captureImage(s->getIdx());
                break;
            }
        }
    } catch (...) {
        camera.unlockImagesBuffer();
        throw;
    }
    camera.unlockImagesBuffer();
    searched = &before;
    if (!sample) return;
    ReleaseOnExit release{&camera};
    // The handler calls the events callback, which may take long or pump messages; that time must
    // not count as missing images.
    killTimeout();
    bool done = false;
    try {
        done = onMonoImageCaptured(*sample);
    } catch (const Error& e) {
        // An error in the handling fails the request but not the control: it is reported with the
        // image concerned, and the next request follows.
        onGrabError(*sample, GE_ProcessingError, errorMessage(e));
        done = true;
    }
    restartTimeout();
    if (done) onGrabRequestProcessDone();
}

void GrabMaster::imageCBStereo(const su::CamGUID& guid)
{
    ImagesReceiver::EventCounts before{};
    const ImagesReceiver::EventCounts* searched = nullptr;
    const auto ready = onExit([&] { notifyReadyForImgReception(searched); });
    const bool signalIsCam0 = guid == _cam0GUID;
    const su::CamGUID otherGUID = signalIsCam0 ? _cam1GUID : _cam0GUID;
    if (!_pSyncCriterion || !isVideoServerAllocated()) return;
    IEEE1394VideoServer& server = videoServer();
    if (!server.testCameraConnected(guid) || !server.testCameraConnected(otherGUID)) return;
    IEEE1394Camera& signalling = server.getCamera(guid);
    IEEE1394Camera& other = server.getCamera(otherGUID);
    boost::shared_ptr<ImageSample> s0, s1;
    before = _pReceiver->eventsTaken();
    signalling.lockImagesBuffer();
    other.lockImagesBuffer();
    try {
        const unsigned int nSig = signalling.getImagesBufferSize();
        const unsigned int nOther = other.getImagesBufferSize();
        // Compares the two buffers pair by pair and stops at the first synchronous couple. The
        // inner break leaves the inner loop, and the test of s0 ends the outer one. Without a
        // match the images stay for a later signal.
        for (unsigned long i = 0; i < nSig && !s0; ++i) {
            auto a = signalling.getImagesBufferContent(i);
            if (!a || a->getValidity() == iv_invalid) continue;
            for (unsigned long j = 0; j < nOther; ++j) {
                auto b = other.getImagesBufferContent(j);
                if (!b || b->getValidity() == iv_invalid) continue;
                // The criterion expects Camera0's image first, whichever camera signalled.
                const ImageSample& c0 = signalIsCam0 ? *a : *b;
                const ImageSample& c1 = signalIsCam0 ? *b : *a;
                if (!_pSyncCriterion->areImagesSynchronous(c0, c1)) continue;
                // Both are captured under the two locks, so neither image can be replaced between
                // the comparison and the capture.
                auto capturedSig = signalling.captureImage(a->getIdx());
                auto capturedOther = other.captureImage(b->getIdx());
                s0 = signalIsCam0 ? capturedSig : capturedOther;
                s1 = signalIsCam0 ? capturedOther : capturedSig;
                break;
            }
        }
    } catch (...) {
        other.unlockImagesBuffer();
        signalling.unlockImagesBuffer();
        throw;
    }
    other.unlockImagesBuffer();
    signalling.unlockImagesBuffer();
    searched = &before;
    // Declared before the test below, so that an image is released even if the capture of its
    // partner gave nothing.
    ReleaseOnExit releaseSig{&signalling};
    ReleaseOnExit releaseOther{&other};
    if (!s0 || !s1) return;
    // The couple is complete at the later of the two image events, hence the maximum.
    if (pairtrace::enabled())
        pairtrace::pair(std::max(_pReceiver->lastEventTime(0), _pReceiver->lastEventTime(1)));
    killTimeout();
    bool done = false;
    try {
        done = onStereoImagesCaptured(*s0, *s1);
    } catch (const Error& e) {
        onGrabError(*s0, *s1, GE_ProcessingError, errorMessage(e));
        done = true;
    }
    restartTimeout();
    if (done) onGrabRequestProcessDone();
}

void GrabMaster::setTemperature(su::StereoCamId id, ImageSample& s)
{
    const auto idx = static_cast<unsigned int>(id);
    if (_pTemperatureGrabber && _pTemperatureGrabber->isTemperatureAvailable(idx))
        s.setTemperature(_pTemperatureGrabber->getTemperature(idx));
    else
        s.resetTemperature();
}

// Judges one camera's image: first whether it shows the requested parameters, then whether the
// regulator is satisfied. A streaming request does not get IPR_Done or IPR_RegulationDone, so
// images alone do not complete it.
GrabMaster::ImgProcResult GrabMaster::processImage(su::StereoCamId id, ImageSample& s,
                                                   GrabError& kind, std::string& text)
{
    text = "GrabMaster::processImage: no error";
    // The cameras still run with the previous configuration, so this image says nothing about the
    // current request.
    if (_bTrigSigCmderWorking) return IPR_Continue;
    const GrabParams& p = *_currentGrab;
    const CamVideoCfg& cfg = p.camVideoCfg(id);
    CamVideoPrmsApplier& applier = _appliers[id];
    const bool streaming = p.getGrabStatus() == GrabParams::GS_Streaming;
    // Each image goes to the applier until it confirms the parameters. The image that confirms
    // them falls through and is judged further, so it can complete the grab itself.
    if (applier.applied() != CamVideoPrmsApplier::Applied) {
        switch (applier.onNewImage(s, true, cfg.considerCfgReachedAfterFixedNbIter())) {
            case CamVideoPrmsApplier::ApplicationPending:
                return IPR_Applying;
            case CamVideoPrmsApplier::ValuesUnreadable:
                return IPR_CorruptImage;
            case CamVideoPrmsApplier::MaxIterExceeded:
                kind = GE_ProcessingError;
                text = "unable to apply video params (nb. max iterations reached)";
                return IPR_Error;
            case CamVideoPrmsApplier::MaxDelayExceeded:
                kind = GE_ProcessingError;
                text = "unable to apply video params (timeout)";
                return IPR_Error;
            default:
                break;
        }
    } else if (!cfg.isRegulatorSet() && streaming) {
        // A stream keeps being checked after its parameters were confirmed, and a deviation counts
        // as a corrupt image, not as a failure. With a regulator the check is left out, because
        // the regulator changes the values on purpose.
        if (applier.onNewImage(s, false, cfg.considerCfgReachedAfterFixedNbIter()) !=
            CamVideoPrmsApplier::Applied) {
            kind = GE_ProcessingError;
            text = "video params correctly applied then wrong (due to corrupt image ?)";
            return IPR_CorruptImage;
        }
    }
    if (applier.testImgIntegrity(s) && _pEventsCB) _pEventsCB->onImagePreprocess(p, s, id);
    if (applier.applied() != CamVideoPrmsApplier::Applied) return IPR_Continue;
    const auto regulator = cfg.getRegulator();
    // A regulator that has succeeded is not stepped again. In a couple, a camera that met its
    // target answers IPR_Done for further images while the other is still being regulated.
    if (regulator && regulator->getRegulationResult() != RegulationSuccess) {
        std::string description;
        switch (regulator->regulate(s, description)) {
            case RegulationUnreadable:
                return IPR_CorruptImage;
            case RegulationSuccess:
                return streaming ? IPR_Continue : IPR_Done;
            case RegulationWarning:
                // The regulator stopped short of its target; a grab still ends with this image,
                // under a result of its own.
                return streaming ? IPR_Continue : IPR_RegulationDone;
            case RegulationError:
                kind = GE_RegulationFailure;
                text = description;
                return IPR_Error;
            default:
                return IPR_Continue;
        }
    }
    return streaming ? IPR_Continue : IPR_Done;
}

// True means that the request has ended and the next one may be chosen; false keeps it running for
// more images.
bool GrabMaster::onMonoImageCaptured(ImageSample& s)
{
    if (!_currentGrab) return false;
    setTemperature(su::Camera0, s);
    GrabError kind = GE_ProcessingError;
    std::string text;
    switch (processImage(su::Camera0, s, kind, text)) {
        case IPR_Done:
        case IPR_RegulationDone: {
            // This can be false: a mean may need further images.
            const bool completed = onGrabbed(s);
            _frameRateComputer.countImage();
            return completed;
        }
        case IPR_Error:
            onGrabError(s, kind, text.empty() ? "strErrorDesc was empty!" : text);
            _frameRateComputer.countImage();
            return true;
        case IPR_CorruptImage:
            // Corrupt images are reported but left out of the frame rate, and the request waits
            // for a better one.
            if (_pEventsCB) _pEventsCB->onCorruptImg(*_currentGrab, s);
            return false;
        default:
            if (_pEventsCB) _pEventsCB->onImage(*_currentGrab, s);
            _frameRateComputer.countImage();
            return false;
    }
}

bool GrabMaster::onStereoImagesCaptured(ImageSample& s0, ImageSample& s1)
{
    if (!_currentGrab) return false;
    setTemperature(su::Camera0, s0);
    setTemperature(su::Camera1, s1);
    GrabError kind0 = GE_ProcessingError, kind1 = GE_ProcessingError;
    std::string text0, text1;
    // Both images are judged before the results are combined, so each camera's applier and
    // regulator sees its half of the couple even if the other half fails.
    const ImgProcResult a = processImage(su::Camera0, s0, kind0, text0);
    const ImgProcResult b = processImage(su::Camera1, s1, kind1, text1);
    bool completed = true;
    // The results have an order of precedence: an error, then both done, then a corrupt image,
    // then a regulation that stopped short. If both cameras fail, Camera0's error is the one
    // reported.
    if (a == IPR_Error) {
        onGrabError(s0, s1, kind0, text0.empty() ? "strErrorDesc0 was empty!" : text0);
    } else if (b == IPR_Error) {
        onGrabError(s0, s1, kind1, text1.empty() ? "strErrorDesc1 was empty!" : text1);
    } else if (a == IPR_Done && b == IPR_Done) {
        completed = onGrabbed(s0, s1);
    } else if (a == IPR_CorruptImage || b == IPR_CorruptImage) {
        if (_pEventsCB) _pEventsCB->onCorruptImg(*_currentGrab, s0, s1);
        // Completes the grab when one or both regulators stopped short and neither camera needs
        // more images: IPR_Done with IPR_RegulationDone completes it, IPR_RegulationDone with
        // IPR_Continue does not.
        return false;
    } else if (a != IPR_Continue && a != IPR_Applying && b != IPR_Continue && b != IPR_Applying &&
               (a == IPR_RegulationDone || b == IPR_RegulationDone)) {
        completed = onGrabbed(s0, s1);
    } else {
        if (_pEventsCB) _pEventsCB->onImages(*_currentGrab, s0, s1);
        // A couple counts as one image, so 30 couples per second are a rate of 30.
        _frameRateComputer.countImage();
        return false;
    }
    _frameRateComputer.countImage();
    return completed;
}

namespace {

// The sample's image becomes a copy of the mean.
void replaceByMean(ImageSample& s, IImage* mean)
{
    // A copy, so that the sample does not depend on the accumulator's image when a later request
    // starts a new mean.
    auto* img = new IImage(mean->getSize(), mean->getDataType());
    img->copy(mean);
    s.setImage(img);
}

}  // namespace

bool GrabMaster::onGrabbed(ImageSample& s)
{
    GrabParams copy = *_currentGrab;
    // With a mean of 4, the first three images go out through onImage and leave the request
    // running; the fourth completes it and is replaced by the mean.
    if (copy.getNbImgForMean() > 1) {
        _meanCtrl[0]->addImage(s.getImage());
        if (!_meanCtrl[0]->getBoolWorkComplete()) {
            if (_pEventsCB) _pEventsCB->onImage(copy, s);
            return false;
        }
        replaceByMean(s, _meanCtrl[0]->getMeanImage());
    }
    // Emptied before the callback, so that the handler finds no running request; the copy carries
    // the parameters to it.
    _currentGrab.reset();
    if (!copy.isAcqTimeoutIgnored()) disarmTimeout();
    copy.setElapsedTime(chrono() - copy.getElapsedTime());
    if (_pEventsCB) _pEventsCB->onGrabbed(copy, s);
    return true;
}

bool GrabMaster::onGrabbed(ImageSample& s0, ImageSample& s1)
{
    GrabParams copy = *_currentGrab;
    if (copy.getNbImgForMean() > 1) {
        _meanCtrl[0]->addImage(s0.getImage());
        _meanCtrl[1]->addImage(s1.getImage());
        // Both means must be complete. The two accumulators receive their images together, so they
        // advance in step.
        if (!_meanCtrl[0]->getBoolWorkComplete() || !_meanCtrl[1]->getBoolWorkComplete()) {
            if (_pEventsCB) _pEventsCB->onImages(copy, s0, s1);
            return false;
        }
        replaceByMean(s0, _meanCtrl[0]->getMeanImage());
        replaceByMean(s1, _meanCtrl[1]->getMeanImage());
    }
    _currentGrab.reset();
    if (!copy.isAcqTimeoutIgnored()) disarmTimeout();
    // _currentGrab is already empty here, so the start date comes from the copy, which then
    // carries the duration to the callback.
    copy.setElapsedTime(chrono() - copy.getElapsedTime());
    if (_pEventsCB) _pEventsCB->onGrabbed(copy, s0, s1);
    return true;
}

}  // namespace grabMaster
