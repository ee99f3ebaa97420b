#pragma once

#include <string>

#include "cameras/CameraTypes.h"
#include "cameras/IEEE1394VideoServer.h"
#include "platform/hwgate/DeviceHandler.h"
#include "platform/win/WinTypes.h"
#include "sensor/VideoServerType.h"
#include "support/eyebits/CamGUID.h"

// Finds, resets and tests the two IEEE-1394 cameras of the stereo sensor.
// It creates the process-wide video server of the chosen back end, looks for
// exactly two cameras of its camera model and remembers them (camera 0 and
// camera 1 in identifier order). Every result goes to the device callback,
// never through a return value. The search is deferred: findDevice posts
// WM_APP + 1 to the device's hidden window and the search runs when the
// thread's message loop delivers it. Errors are Error on "Sensor".
//
// Lives on the thread that runs the message loop; nothing is locked.
// Error value 4 after a successful search: other cameras than before.
class VideoDevice final : public DeviceHandler {
public:
    static constexpr int kOtherCamerasError = 4;

    VideoDevice();
    ~VideoDevice();
    VideoDevice(const VideoDevice&) = delete;
    VideoDevice& operator=(const VideoDevice&) = delete;

    void initDevice() override;
    void findDevice() override;
    void resetDevice() override;
    void testDevice() override;
    bool isInitialized() const override;
    bool isDeviceAvailable() const override { return _bAvailable; }
    virtual void setVideoType(VideoServerType type);
    virtual void createHandledHdw();
    virtual void clearHdw();

    bool isVideoAvailable() const { return _bAvailable; }
    VideoServerType getVideoType() const { return _eVideoType; }
    void setCameraModel(CameraModel model);
    CameraModel getCameraModel() const { return _eCameraModel; }
    void getCameraGuids(su::CamGUID& cam0, su::CamGUID& cam1) const;
    // The two cameras found are on different buses.
    bool isUsingDualBus() const;

    // Notices of the video server (numeric argument 0).
    void onCameraAdded() {}
    void onCameraRemoved();

    // The hidden window, for tests that serve it.
    win::HWND getHWnd() const { return _hWnd; }

private:
    void doFindDevice();
    void answerFound(bool found);
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    win::HWND _hWnd = nullptr;
    VideoServerType _eVideoType = UndefinedVS;
    bool _bCreated = false;
    bool _bAvailable = false;
    su::CamGUID _guid[2];
    CameraModel _eCameraModel = cm_unknown;
};

// The video server's notices of cameras added or removed, for one device.
// Only notices with numeric argument 0 reach the device.
class SensorVideoDeviceChangedCB : public CaptureDeviceChangedCB {
public:
    explicit SensorVideoDeviceChangedCB(VideoDevice& device) : _device(device) {}
    ~SensorVideoDeviceChangedCB() override = default;
    void onCameraAdded(const std::string& guidText, unsigned int n) override;
    void onCameraRemoved(const std::string& guidText, unsigned int n) override;

private:
    VideoDevice& _device;
};
