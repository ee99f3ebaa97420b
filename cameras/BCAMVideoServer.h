#pragma once

#include "cameras/IEEE1394VideoServer.h"
#include "cameras/ServerChrono.h"
#include "platform/win/WinTypes.h"

class BCAMVideoServer;

// The global server over the BCAM API; raises "video server already created"
// while a server (of either back end) exists.
IEEE1394VideoServer& createBCAMVideoServer(bool captureDeviceNotification);
// Raises "video server not created" without a server; std::bad_cast when the
// server is of the other back end.
BCAMVideoServer& bCAMVideoServer();

// The video server of the BCAM cameras: lists and opens them (reset), owns
// them and dates their images on its chronometer (ms since construction).
// While notification is on, its hidden window hears the API's device-change
// broadcasts and tells the callback, on the thread that created the server.
// The chronometer is locked (every acquisition thread reads it); the rest
// belongs to the creating thread.
class BCAMVideoServer : public IEEE1394VideoServer {
public:
    explicit BCAMVideoServer(bool captureDeviceNotification = true);

    // Changes only while no camera is listed; otherwise ignored.
    void captureDeviceNotification(bool enable) override;
    // Cameras whose init fails are left out; the others get ports 0 to n-1.
    void reset(bool init) override;
    int getNbCameras() override;
    void startChrono() override;
    void stopChrono() override;
    double getChrono() override;
    void destroyAllCameras() override;

protected:
    ~BCAMVideoServer() override;

    void createCaptureDeviceNotificationWnd();
    void destroyCaptureDeviceNotificationWnd();
    static win::LRESULT WindowProc(win::HWND hWnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);

    ServerChrono _chrono;
    win::HWND _hWnd = nullptr;

private:
    friend IEEE1394VideoServer& createBCAMVideoServer(bool captureDeviceNotification);
    friend BCAMVideoServer& bCAMVideoServer();
};
