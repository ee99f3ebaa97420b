#pragma once

#include "platform/d3d/D3d9.h"
#include "platform/win/WinTypes.h"

namespace v3ddx {

// A child window owning a Direct3D device that it keeps usable across
// resizing, minimising and device loss; messages become virtual calls.
class DxViewer {
public:
    DxViewer(win::HWND parent, unsigned int style, const win::RECT& rect, bool renderOnPaint);
    DxViewer(const DxViewer&) = delete;
    DxViewer& operator=(const DxViewer&) = delete;
    virtual ~DxViewer();

    virtual bool checkDeviceCaps() { return true; }
    virtual void onLostDevice() {}
    virtual void onResetDevice() {}
    virtual void updateScene(float) {}
    virtual void drawScene() {}
    // False, with no device, when Direct3D or the device cannot be made.
    virtual bool initDirect3D();
    virtual void cleanDirect3D();
    virtual long msgProc(unsigned int message, unsigned int wParam, long lParam);
    virtual void onLButtonDown(unsigned int, int, int) {}
    virtual void onLButtonUp(unsigned int, int, int) {}
    virtual void onRButtonDown(unsigned int, int, int) {}
    virtual void onMouseMove(unsigned int, int, int) {}
    virtual void onMouseWheel(unsigned int, short, int, int) {}
    virtual void onCommand(unsigned int, long) {}

    // Tests and repairs the device; true (nothing to draw) without one.
    bool isDeviceLost();
    void invalidate();
    void captureMouse();
    void releaseMouseCapture();
    bool doesWndExist() const;
    win::RECT getClientRect() const;
    void show(bool visible);
    win::HWND getHwnd() const { return _hWnd; }

    static bool _bWndClassRegistered;

protected:
    static win::LRESULT WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam);
    // onLostDevice, Reset, onResetDevice, repaint; nothing without a device.
    void resetDevice();

    win::HWND _hWnd = nullptr;
    bool _bRenderOnPaint;
    win::DWORD _behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    IDirect3D9* _pD3D = nullptr;
    IDirect3DDevice9* _pDevice = nullptr;
    D3DDEVTYPE _devType = D3DDEVTYPE_HAL;
    D3DPRESENT_PARAMETERS _pp{};
};

}  // namespace v3ddx
