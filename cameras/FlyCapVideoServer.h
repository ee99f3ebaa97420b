#pragma once

#include "cameras/IEEE1394VideoServer.h"
#include "platform/win/WinTypes.h"

// The video server of the FlyCapture cameras: its hidden window hears
// WM_APP+2 (lParam: the serial number) from a camera that found itself lost.
class FlyCapVideoServer : public IEEE1394VideoServer {
public:
    // Where cameras post their removal; null while the server has no window.
    win::HWND getHWnd() const { return _hWnd; }
    // Sum of the packet sizes of the cameras acquiring on one bus.
    unsigned int getMaxPacketSz() const override { return 9830; }

protected:
    FlyCapVideoServer() = default;
    ~FlyCapVideoServer() override = default;

    win::HWND _hWnd = nullptr;
};
