/*
 * Hosts a Direct3D 9 device in a window of its own and routes the window's messages to handler
 * methods. The constructor makes the window, then initDirect3D makes the device; until that
 * succeeds, painting is skipped. Size messages write the back buffer size into _pp, and each
 * device reset reads it from there. Resets are bracketed by onLostDevice and onResetDevice, so
 * that derived code can drop and rebuild its resources.
 */
#include "ui/components/spaceview/DxViewer.h"

#include <log4cplus/loggingmacros.h>

#include "platform/mfc/Windows.h"
#include "platform/win/Sync.h"
#include "ui/components/spaceview/SpaceViewLog.h"

namespace v3ddx {

namespace {
constexpr const char* kWndClass = "SpaceView_DxViewerWndClass";
// One flag for every viewer window of the process.
bool g_bMinOrMaxed = false;
}  // namespace

bool DxViewer::_bWndClassRegistered = false;

DxViewer::DxViewer(win::HWND parent, unsigned int style, const win::RECT& rect,
                   bool renderOnPaint)
    : _bRenderOnPaint(renderOnPaint)
{
    win::WNDCLASSEX cls;
    // The viewers share one window class, so it is registered only when the lookup does not find
    // it.
    if (!win::GetClassInfoEx(nullptr, kWndClass, &cls)) {
        cls = win::WNDCLASSEX();
        cls.style = win::CS_VREDRAW | win::CS_HREDRAW | win::CS_DBLCLKS;
        cls.lpfnWndProc = &DxViewer::WindowProc;
        cls.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
        cls.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
        // With a null brush Windows does not fill the client area before a paint, which would show
        // as flicker under the rendered scene.
        cls.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::NULL_BRUSH));
        cls.lpszClassName = kWndClass;
        if (!win::RegisterClassEx(&cls))
            LOG4CPLUS_ERROR(spaceViewLogger(),
                            win::FormatMessage(win::GetLastError()).substr(0, 260));
    }
    _bWndClassRegistered = true;
    _hWnd = win::CreateWindowEx(0, kWndClass, "", style | win::WS_CLIPCHILDREN | win::WS_CLIPSIBLINGS,
                                rect.left, rect.top, rect.right - rect.left,
                                rect.bottom - rect.top, parent, nullptr, nullptr, nullptr);
    // Messages sent during CreateWindowEx arrive before this pointer is stored, and WindowProc
    // passes those to DefWindowProc.
    win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    win::SetFocus(_hWnd);
}

DxViewer::~DxViewer()
{
    cleanDirect3D();
    if (_hWnd && win::IsWindow(_hWnd)) {
        // Clearing the pointer first sends the messages raised by DestroyWindow to DefWindowProc
        // rather than into a viewer that is being destroyed.
        win::SetWindowLongPtr(_hWnd, win::GWL_USERDATA, 0);
        win::DestroyWindow(_hWnd);
    }
    // Windows refuses this while another window of the class exists, so the class goes away with
    // the last viewer and the next constructor registers it again.
    win::UnregisterClass(kWndClass, nullptr);
}

win::LRESULT DxViewer::WindowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                                  win::LPARAM lParam)
{
    auto* viewer = reinterpret_cast<DxViewer*>(win::GetWindowLongPtr(hwnd, win::GWL_USERDATA));
    if (viewer && win::IsWindow(viewer->_hWnd))
        return viewer->msgProc(message, static_cast<unsigned int>(wParam),
                               static_cast<long>(lParam));
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

bool DxViewer::initDirect3D()
{
    _pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!_pD3D) {
        win::MessageBox(nullptr, "Direct3DCreate9 FAILED", nullptr, win::MB_OK);
        win::PostQuitMessage(0);
        return false;
    }
    D3DCAPS9 caps{};
    _pD3D->GetDeviceCaps(0, _devType, &caps);
    // Without hardware transform and lighting, _behaviour is ignored in favour of software
    // processing. The pure device flag is added only to plain hardware processing, as Direct3D
    // does not accept it with software processing.
    win::DWORD behaviour = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                               ? _behaviour
                               : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    if ((caps.DevCaps & D3DDEVCAPS_PUREDEVICE) && behaviour == D3DCREATE_HARDWARE_VERTEXPROCESSING)
        behaviour |= D3DCREATE_PUREDEVICE;
    _pp = D3DPRESENT_PARAMETERS();
    // In windowed mode an unknown format means the current display format, and the back buffer
    // size, still 0 here, means the client area of the window.
    _pp.BackBufferFormat = D3DFMT_UNKNOWN;
    _pp.BackBufferCount = 1;
    _pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    _pp.hDeviceWindow = _hWnd;
    _pp.Windowed = 1;
    _pp.EnableAutoDepthStencil = 1;
    _pp.AutoDepthStencilFormat = D3DFMT_D16;
    _pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (_pD3D->CreateDevice(0, _devType, _hWnd, behaviour, &_pp, &_pDevice) != D3D_OK) {
        _pDevice = nullptr;
        return false;
    }
    return true;
}

void DxViewer::cleanDirect3D()
{
    if (_pDevice) _pDevice->Release();
    if (_pD3D) _pD3D->Release();
    _pDevice = nullptr;
    _pD3D = nullptr;
}

// Tells the paint handler whether to skip drawing, and also brings a lost device back once it can
// be reset. Having no device counts as lost, so the caller needs no null check.
bool DxViewer::isDeviceLost()
{
    if (!_pDevice) return true;
    switch (_pDevice->TestCooperativeLevel()) {
    case D3DERR_DEVICELOST:
        // The device cannot be reset yet; the short wait keeps repeated paints from spinning the
        // processor.
        win::Sleep(20);
        return true;
    case D3DERR_DRIVERINTERNALERROR:
        win::MessageBox(nullptr, "Internal Driver Error...Exiting", nullptr, win::MB_OK);
        win::PostQuitMessage(0);
        return true;
    case D3DERR_DEVICENOTRESET:
        // Resources in the default pool must be released before Reset, which fails while any
        // remain, and can be recreated only after it.
        onLostDevice();
        _pDevice->Reset(&_pp);
        onResetDevice();
        return false;
    default:
        return false;
    }
}

void DxViewer::resetDevice()
{
    if (!_pDevice) return;
    onLostDevice();
    _pDevice->Reset(&_pp);
    onResetDevice();
    invalidate();
}

long DxViewer::msgProc(unsigned int message, unsigned int wParam, long lParam)
{
    // These macros keep the sign: with the mouse captured, a position left of or above the client
    // area is negative.
    const int x = win::GET_X_LPARAM(lParam), y = win::GET_Y_LPARAM(lParam);
    switch (message) {
    case win::WM_SIZE:
        if (!_pDevice) return 0;
        // The low word is the width and the high word the height: 0x01E00280 gives 640 by 480.
        _pp.BackBufferWidth = win::LOWORD(static_cast<std::uintptr_t>(lParam));
        _pp.BackBufferHeight = win::HIWORD(static_cast<std::uintptr_t>(lParam));
        if (wParam == win::SIZE_MINIMIZED) {
            g_bMinOrMaxed = true;
        } else if (wParam == win::SIZE_MAXIMIZED) {
            g_bMinOrMaxed = true;
            resetDevice();
        } else if (wParam == win::SIZE_RESTORED) {
            // Resets only when coming back from minimised or maximised. While a border is dragged
            // the flag is false, so the size is just stored and the costly reset waits for
            // WM_EXITSIZEMOVE.
            if (g_bMinOrMaxed && _pp.Windowed) resetDevice();
            g_bMinOrMaxed = false;
        }
        return 0;
    case win::WM_ACTIVATE:
    case win::WM_KEYDOWN:
        return 0;
    case win::WM_PAINT:
        if (!_bRenderOnPaint) return static_cast<long>(win::DefWindowProc(_hWnd, message, wParam, lParam));
        if (!isDeviceLost()) drawScene();
        // Nothing here calls BeginPaint, so the area has to be validated by hand, even when
        // drawing was skipped; otherwise Windows would keep sending WM_PAINT.
        win::ValidateRect(_hWnd, nullptr);
        return 0;
    case win::WM_COMMAND:
        // The command and mouse cases break rather than return, so DefWindowProc still sees these
        // messages after the handler.
        onCommand(wParam, lParam);
        break;
    case win::WM_MOUSEMOVE:
        onMouseMove(wParam, x, y);
        break;
    case win::WM_LBUTTONDOWN:
        onLButtonDown(wParam, x, y);
        break;
    case win::WM_LBUTTONUP:
        onLButtonUp(wParam, x, y);
        break;
    case win::WM_RBUTTONDOWN:
        onRButtonDown(wParam, x, y);
        break;
    case win::WM_MOUSEWHEEL:
        onMouseWheel(win::LOWORD(wParam), win::GET_WHEEL_DELTA_WPARAM(wParam), x, y);
        break;
    case win::WM_EXITSIZEMOVE: {
        // A client rectangle starts at (0, 0), so right and bottom are the width and height. This
        // message comes once a drag has ended, giving one reset at the final size.
        const win::RECT client = getClientRect();
        _pp.BackBufferWidth = static_cast<win::UINT>(client.right);
        _pp.BackBufferHeight = static_cast<win::UINT>(client.bottom);
        resetDevice();
        return 0;
    }
    default:
        break;
    }
    return static_cast<long>(win::DefWindowProc(_hWnd, message, wParam, lParam));
}

// Only marks the window for repainting; the scene is drawn later, when WM_PAINT arrives and
// _bRenderOnPaint is set.
void DxViewer::invalidate() { win::InvalidateRect(_hWnd, nullptr, 1); }
void DxViewer::captureMouse() { win::SetCapture(_hWnd); }
void DxViewer::releaseMouseCapture() { win::ReleaseCapture(); }
bool DxViewer::doesWndExist() const { return win::IsWindow(_hWnd) != 0; }

win::RECT DxViewer::getClientRect() const
{
    win::RECT r{};
    win::GetClientRect(_hWnd, &r);
    return r;
}

void DxViewer::show(bool visible) { win::ShowWindow(_hWnd, visible ? win::SW_SHOW : win::SW_HIDE); }

}  // namespace v3ddx
