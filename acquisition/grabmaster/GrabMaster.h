#pragma once

#include <boost/shared_ptr.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "acquisition/grabmaster/CamVideoPrmsApplier.h"
#include "acquisition/grabmaster/FrameRateComputer.h"
#include "acquisition/grabmaster/GrabMasterCB.h"
#include "acquisition/grabmaster/GrabParams.h"
#include "acquisition/grabmaster/ImagesReceiver.h"
#include "acquisition/grabmaster/MeanImgCtrl.h"
#include "cameras/IEEE1394Camera.h"
#include "platform/hwgate/TrigSigCmderCB.h"
#include "platform/win/Window.h"
#include "support/eyebits/CamGUID.h"

class TemperatureGrabber;
class TrigSigCmder;

namespace grabMaster {

class GrabMaster;
class ImagesSyncCriterion;

enum CamIncompatibilityDeg { CID_Compatible = 0, CID_Partial = 1, CID_Incompatible = 2 };

// What a camera offers the acquisition control.
struct CamCompatibility {
    bool bModelSupported = false;
    bool bFirmwareSupported = false;
    bool bExtendedDataStream = false;
    bool bCycleTimeStamp = false;
    bool bFrameCounter = false;
    bool bDCAM = false;
    bool bDCAMInImage = false;
    bool bGPIOStatus = false;
    bool bTemperature = false;
    bool bShutterTimeBase = false;
    CamIncompatibilityDeg degree() const;
};

// A camera's image callback that reaches a control (for code that wants one;
// the control's own images come through its receiver).
class GrabMasterImageCB : public ImageCB {
public:
    void setGrabMaster(GrabMaster* owner, const su::CamGUID& guid);
    void imageCB() override;

private:
    GrabMaster* _pOwner = nullptr;
    su::CamGUID _guid;
};

// Forwards the trigger commander's answers to its control.
class TrigCmdMk1CB : public TrigSigCmderCB {
public:
    explicit TrigCmdMk1CB(GrabMaster* owner) : _pOwner(owner) {}
    void onOneshot(unsigned long, bool bSuccess) override;
    void onStartMultishot(unsigned long, bool bSuccess) override;
    void onStopMultishot(unsigned long, bool bSuccess) override;
    void onSetSigPulseWidth(unsigned long, bool bSuccess) override;
    // The control is gone: later answers are dropped.
    void detach() { _pOwner = nullptr; }

private:
    GrabMaster* _pOwner;
};

// Drives the two cameras of the stereo head (or one camera) as one grabber:
// queues grab requests and runs one at a time, writes, triggers and watches
// the cameras, pairs their images and reports to one callback object. When
// no request is queued it streams with its default streaming request.
//
// Every operation runs on the thread that created the control, whose message
// loop serves the control's hidden window; a camera belongs to one control.
class GrabMaster : public TrigSigCmderCB {
public:
    using GrabError = GrabErrorKind;
    static constexpr GrabError GE_ProcessingError = grabMaster::GE_ProcessingError;
    static constexpr GrabError GE_TrigSigCmderFailure = grabMaster::GE_TrigSigCmderFailure;
    static constexpr GrabError GE_RegulationFailure = grabMaster::GE_RegulationFailure;
    static constexpr GrabError GE_AcqTimeout = grabMaster::GE_AcqTimeout;

    static boost::shared_ptr<GrabMaster> createStereoGrabMaster(const su::CamGUID& cam0,
                                                                const su::CamGUID& cam1);
    static boost::shared_ptr<GrabMaster> createMonoGrabMaster(const su::CamGUID& cam);
    ~GrabMaster() override;
    GrabMaster(const GrabMaster&) = delete;
    GrabMaster& operator=(const GrabMaster&) = delete;

    // Binds the cameras again after they were found anew.
    void onVideoDevicesRetrieved();

    su::CamGUID getCamGUID(su::StereoCamId id) const;
    IEEE1394Camera& cam(su::StereoCamId id);
    const IEEE1394Camera& cam(su::StereoCamId id) const;
    bool isMonoscopic() const { return !_cam1GUID; }
    static bool testCameraConnected(const su::CamGUID& guid);
    bool testCameraConnected(su::StereoCamId id) const;
    bool testCameraCommunication(su::StereoCamId id);
    static CamCompatibility testCameraSupported(const su::CamGUID& guid);
    CamCompatibility testCameraSupported(su::StereoCamId id) const;
    bool isGrabbing() const { return _currentGrab.has_value() || !_grabQueue.empty(); }
    const GrabParams& getDefaultStreamingParams() const { return _defaultStreamingParams; }
    bool isAcqTimeoutIgnored() const { return _bAcqTimeoutIgnored; }

    void setEventsCB(const boost::shared_ptr<GrabMasterCB>& cb) { _pEventsCB = cb; }
    void setTemperatureGrabber(const boost::shared_ptr<TemperatureGrabber>& grabber);
    void setTrigSigCmder(const boost::shared_ptr<TrigSigCmder>& cmder);
    // A GS_Streaming request; a running stream picks it up.
    void setDefaultStreamingParams(const GrabParams& params);
    void ignoreAcqTimeout(bool ignore);
    // Tolerance of the pairing criterion, ms; false without one (monoscopic).
    bool setImgSyncCriterionMaxDateInterval(double ms);
    // False unless pairing by hardware date.
    bool syncImgsOnTimeShutterSubtracted(bool on);

    // Queues a copy of a GS_Grab request.
    void grab(GrabParams& params);
    // Drops the current request (once the commander answered, if it works)
    // and the queue; the default stream restarts.
    void cancelGrab();
    void retryLastGrab() {}

    // A new image of that camera (GrabMasterImageCB).
    void imageCB(const su::CamGUID& guid);
    // The trigger commander answered (TrigCmdMk1CB).
    void onTrigSigCmderWorkDone(bool bSuccess);
    // The hidden window, for tests that serve it.
    win::HWND getWindow() const { return _hWnd; }

protected:
    enum ImgProcResult {
        IPR_Continue = 0,
        IPR_Done = 1,
        IPR_RegulationDone = 2,
        IPR_Error = 3,
        IPR_CorruptImage = 4,
        IPR_Applying = 5,
    };

    GrabMaster(const su::CamGUID& cam0, const su::CamGUID& cam1);
    void onVideoDeviceRetrieved(su::StereoCamId id);

    void requestProcessGrabQueue();
    bool processGrabQueue();
    void processGrabRequest();
    void updateGrabRequestOnProcessStart(GrabParams& params);
    void updateCamVideoCfgOnProcessStart(su::StereoCamId id, CamVideoCfg& cfg);
    void checkGrabParamsIntegrity(const GrabParams& params) const;
    bool trigSigCmderWorking(const GrabParams& params);
    void applyCamVideoCfg(const GrabParams& params);
    // The streaming set `params` went to the cameras: kept, with the
    // cameras' frame-rate state, as the set to stream on with should a later
    // one be refused.
    void noteStreamingTaken(const GrabParams& params);
    // A default streaming set that the cameras refuse (a camera write, an
    // integrity check) gives way to the last set they took (true): the
    // refusal reaches onGrabError once while it repeats, and the set is not
    // asked again until it is set anew. Otherwise (false: no set taken yet,
    // or the taken one refused too) the request fails as any.
    bool fallBackToTakenStreaming(const std::string& error);
    void onGrabRequestProcessDone();
    void onAcqTimeout();
    void stopAcquisition();
    bool isAcquiring() const;
    void onGrabError(const ImageSample& s0, const ImageSample& s1, GrabError kind,
                     const std::string& text);
    void onGrabError(const ImageSample& s, GrabError kind, const std::string& text);

    // Image intake.
    void imageCBMono(const su::CamGUID& guid);
    void imageCBStereo(const su::CamGUID& guid);
    // After an intake that searched the buffers, with the receiver's event
    // counts read before it locked them.
    void notifyReadyForImgReception(const ImagesReceiver::EventCounts* beforeIntake = nullptr);
    bool onMonoImageCaptured(ImageSample& s);
    bool onStereoImagesCaptured(ImageSample& s0, ImageSample& s1);
    ImgProcResult processImage(su::StereoCamId id, ImageSample& s, GrabError& kind,
                               std::string& text);
    bool onGrabbed(ImageSample& s);
    bool onGrabbed(ImageSample& s0, ImageSample& s1);

    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    static win::HWND createHiddenWindow(win::WNDPROC proc, const char* className, void* owner);
    static void destroyHiddenWindow(win::HWND hwnd, const char* className);

private:
    void dispatch(win::UINT message, win::WPARAM wParam);
    bool timeoutApplies() const;
    // The acquisition time-out (timer 1): armed with its length, or off.
    void armTimeout(unsigned long ms);
    void disarmTimeout();
    // Around the handlers of a taken image: the time-out is held (it does not
    // fire), then armed again from the end of the handler; setting the timer
    // again replaces it, so it is not killed first.
    void killTimeout();
    void restartTimeout();
    void onTimeoutTimer();
    void setTemperature(su::StereoCamId id, ImageSample& s);
    double chrono() const;
    void swallowErrors(const char* where, const std::function<void()>& work);

    su::CamGUID _cam0GUID;
    su::CamGUID _cam1GUID;
    CamCompatibility _compat[2];
    CamVideoPrmsApplier _appliers[2];
    boost::shared_ptr<GrabMasterCB> _pEventsCB;
    boost::shared_ptr<TemperatureGrabber> _pTemperatureGrabber;
    boost::shared_ptr<TrigSigCmder> _pTrigSigCmder;
    boost::shared_ptr<TrigCmdMk1CB> _pTrigCmdCB;
    GrabParams _defaultStreamingParams;
    std::optional<GrabParams> _takenStreamingParams;
    bool _bDefaultRefused = false;  // the cameras refused the default set
    bool _bRestoringTaken = false;  // the current request is the taken set, given back
    std::string _lastRefusal;       // logged once while it repeats
    std::deque<GrabParams> _grabQueue;
    std::optional<GrabParams> _currentGrab;
    bool _bCancelRequested = false;
    bool _bTrigSigCmderWorking = false;
    bool _bProcessGrabQueueDeferred = false;
    // A one-shot trigger was sent through the commander; its answer is not
    // one that the request waits for.
    bool _bOneshotSent = false;
    boost::shared_ptr<ImagesSyncCriterion> _pSyncCriterion;
    win::HWND _hWnd = nullptr;
    FrameRateComputer _frameRateComputer;
    bool _bLastRequestWasOneShotGrab = false;
    std::unique_ptr<ImagesReceiver> _pReceiver;
    bool _bAcqTimeoutIgnored = false;
    bool _bTimeoutHeld = false;
    std::unique_ptr<MeanImgCtrl> _meanCtrl[2];
};

}  // namespace grabMaster
