#pragma once

#include <atomic>

#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ServerChrono.h"
#include "platform/flycap/FlyCapture.h"
#include "platform/win/WinTypes.h"

class FlyCapVideoServer;
IEEE1394VideoServer& createFlyCapVideoServer(bool bCapture);
FlyCapVideoServer& flyCapVideoServer();

// The video server of the FlyCapture cameras: lists them, owns them and dates
// their images on its chronometer. While notification is on, its hidden
// window hears WM_APP+1 (a camera arrived) and WM_APP+2 (a camera left, also
// posted by a camera that found itself lost), lParam the serial number, and
// runs them on the thread that switched notification on.
class FlyCapVideoServer : public IEEE1394VideoServer {
public:
    explicit FlyCapVideoServer(bool bCapture = true);

    void captureDeviceNotification(bool bCapture) override;
    void reset(bool bInit) override;
    int getNbCameras() override;
    void startChrono() override;
    void stopChrono() override;
    double getChrono() override;
    void destroyAllCameras() override;
    unsigned int getMaxPacketSz() const override { return 9830; }

    // Where cameras post their removal; null while the server has no window.
    win::HWND getHWnd() const { return _hWnd; }

protected:
    ~FlyCapVideoServer() override;

    void removeCamera(const su::CamGUID& guid);
    void createWnd();
    void destroyWnd();
    static void busCallback(void* pParam, int nMessage, std::uint32_t nParam);
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    ServerChrono _chrono;
    FlyCaptureContext _fcContext = nullptr;
    // Read by the SDK's bus-event thread and the cameras' acquisition threads.
    std::atomic<win::HWND> _hWnd{nullptr};

private:
    friend IEEE1394VideoServer& createFlyCapVideoServer(bool bCapture);
    friend FlyCapVideoServer& flyCapVideoServer();
};

// The global server over the FlyCapture SDK; raises "video server already
// created" once one was created.
IEEE1394VideoServer& createFlyCapVideoServer(bool bCapture);
// Raises "video server not created" without a server; std::bad_cast when the
// server is of another back end.
FlyCapVideoServer& flyCapVideoServer();
