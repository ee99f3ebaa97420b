/*
 * Draws a coloured lamp in a child window of its own class. The constructor stores the object's
 * address in the window's user data, and WindowProc finds the object there to paint it. Either
 * side may go first: WM_DESTROY clears the object's handle, and the destructor clears the user
 * data before it destroys the window.
 */
#include "platform/widgetry/FireWnd.h"

#include "platform/mfc/Windows.h"
#include "platform/win/Module.h"

using namespace win;

namespace {

constexpr const char* kClassName = "WidgetryFireWnd";
constexpr COLORREF kGround = RGB(221, 227, 228);

COLORREF lampColour(int color)
{
    switch (color) {
    case 1: return RGB(255, 0, 0);
    case 2: return RGB(0, 192, 0);
    default: return RGB(160, 160, 160);
    }
}

HINSTANCE moduleInstance()
{
    static const HINSTANCE instance = GetModuleHandle("Widgetry.dll");
    return instance;
}

void registerClass()
{
    WNDCLASSEX cls;
    // The class is registered by the first lamp and found by later ones.
    if (GetClassInfoEx(moduleInstance(), kClassName, &cls)) return;
    WNDCLASSEX wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = &FireWnd::WindowProc;
    wc.hInstance = moduleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // No background brush is needed, since paint fills the whole client area itself.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterClassEx(&wc);
}

FireWnd* lampOf(HWND hwnd)
{
    // Null while CreateWindowEx is still running and after the window or its object has let go.
    return reinterpret_cast<FireWnd*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
}

}  // namespace

FireWnd::FireWnd(HWND parent, int left, int top, int width, int height)
{
    registerClass();
    m_hWnd = CreateWindowEx(0, kClassName, "", WS_CHILD | WS_VISIBLE, left, top, width, height, parent, nullptr,
                            moduleInstance(), nullptr);
    if (m_hWnd) SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

FireWnd::~FireWnd()
{
    // The handle must still name a window that points back to this object, otherwise there is
    // nothing of its own to destroy.
    if (m_hWnd && IsWindow(m_hWnd) && lampOf(m_hWnd) == this) {
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
    }
}

void FireWnd::SetColor(int color)
{
    // Stored already reduced to 0, 1 or 2, so GetColor gives 0 after SetColor(7).
    m_color = (color == 1 || color == 2) ? color : 0;
    if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void FireWnd::Show(bool show)
{
    if (m_hWnd) ShowWindow(m_hWnd, show ? SW_SHOW : SW_HIDE);
}

void FireWnd::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    // As a disc, the lamp colour covers only the ellipse and the corners show the ground;
    // otherwise the fill is the lamp.
    HBRUSH ground = CreateSolidBrush(m_round ? kGround : lampColour(m_color));
    FillRect(dc, &rc, ground);
    DeleteObject(ground);
    if (m_round) {
        HBRUSH fill = CreateSolidBrush(lampColour(m_color));
        HPEN pen = CreatePen(PS_SOLID, 1, lampColour(m_color));
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Ellipse(dc, rc.left, rc.top, rc.right, rc.bottom);
        // The old pen and brush go back first, because a GDI object should not be deleted while it
        // is selected in a device context.
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(pen);
        DeleteObject(fill);
    }
    EndPaint(m_hWnd, &ps);
}

LRESULT FireWnd::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    FireWnd* self = lampOf(hwnd);
    switch (message) {
    case WM_PAINT:
        if (self) {
            self->paint();
            return 0;
        }
        break;
    // Claims the background is erased, which avoids a flicker before each paint.
    case WM_ERASEBKGND: return 1;
    case WM_DESTROY:
        if (self) self->m_hWnd = nullptr;
        SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
        break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}
