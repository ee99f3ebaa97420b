/*
 * Draws a set of positions as discs in a GDI child window. The constructor finds or registers the
 * window class, makes the window and stores the object's address in its user data, through which
 * windowProc gets back to the object. setTargets and clear change the copied data and invalidate
 * the window; the drawing happens in paint when WM_PAINT arrives. Destroying the window deletes
 * the object, so a pointer to it must not be used after that.
 */
#include "ui/app/OspGui/TargetsViewer.h"

#include <log4cplus/loggingmacros.h>

#include "platform/mfc/Afx.h"
#include "platform/win/LastError.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"

namespace {

constexpr win::DWORD kViewerMaxMessage = 260;

std::string viewerMessage(win::DWORD error)
{
    std::string message = win::FormatMessage(error);
    if (message.size() > kViewerMaxMessage) message.resize(kViewerMaxMessage);
    return message;
}

double scale(int pixels, int from, int to) { return to == from ? 0.0 : static_cast<double>(pixels) / (to - from); }

}  // namespace

TargetsViewer::TargetsViewer(win::HWND parent, int x, int y, int width, int height)
{
    win::WNDCLASSEX wc;
    if (!win::GetClassInfoEx(g_hInstance, kClassName, &wc)) {
        const win::DWORD lookup = win::GetLastError();
        // Only a class that does not exist yet is registered; another lookup error ends the
        // construction.
        if (lookup != win::ERROR_CLASS_DOES_NOT_EXIST)
            throw OmbrelServerPanelError(__LINE__, "TargetsViewer", viewerMessage(lookup));
        wc = win::WNDCLASSEX();
        wc.lpfnWndProc = &TargetsViewer::windowProc;
        wc.hInstance = g_hInstance;
        wc.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
        wc.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
        wc.lpszClassName = kClassName;
        if (!win::RegisterClassEx(&wc))
            LOG4CPLUS_ERROR(g_logger, "TargetsViewer  Could not be registered " << viewerMessage(win::GetLastError()));
    }
    _hWnd = win::CreateWindowEx(0, kClassName, "", win::WS_CHILD | win::WS_VISIBLE, x, y, width, height, parent,
                                nullptr, g_hInstance, nullptr);
    if (!_hWnd) throw OmbrelServerPanelError(__LINE__, "TargetsViewer", viewerMessage(win::GetLastError()));
    // Until this is set windowProc finds no object, so messages sent during creation get the
    // default handling.
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
}

void TargetsViewer::show(bool bShow) { win::ShowWindow(_hWnd, bShow ? win::SW_SHOW : win::SW_HIDE); }

// Paints at once what an earlier setTargets or clear has invalidated; with no invalid part it does
// nothing.
void TargetsViewer::update() { win::UpdateWindow(_hWnd); }

void TargetsViewer::setBounds(int xMin, int yMin, int xMax, int yMax)
{
    _nXMin = xMin;
    _nYMin = yMin;
    _nXMax = xMax;
    _nYMax = yMax;
}

void TargetsViewer::setTargets(const std::vector<Vector>& targets, const std::vector<bool>& visible, bool singleColour)
{
    _pTargets = targets;
    _pVisible = visible;
    _bSingleColour = singleColour;
    win::InvalidateRect(_hWnd, nullptr, TRUE);
}

void TargetsViewer::clear()
{
    _pTargets.clear();
    _pVisible.clear();
    win::InvalidateRect(_hWnd, nullptr, TRUE);
}

void TargetsViewer::paint()
{
    win::PAINTSTRUCT ps;
    const win::HDC dc = win::BeginPaint(_hWnd, &ps);
    win::RECT client;
    win::GetClientRect(_hWnd, &client);
    const int wc = client.right, hc = client.bottom;
    const int saved = win::SaveDC(dc);
    const win::HRGN clip = win::CreateRectRgn(0, 0, wc, hc);
    win::SelectClipRgn(dc, clip);
    const double sx = scale(wc, _nXMin, _nXMax), sy = scale(hc, _nYMin, _nYMax);
    const win::HBRUSH yellow = win::CreateSolidBrush(win::RGB(255, 255, 0));
    const win::HBRUSH green = win::CreateSolidBrush(win::RGB(0, 255, 0));
    const win::HBRUSH red = win::CreateSolidBrush(win::RGB(255, 0, 0));
    for (std::size_t i = 0; i < _pTargets.size(); ++i) {
        const Vector& t = _pTargets[i];
        const bool seen = i < _pVisible.size() && _pVisible[i];
        win::SelectObject(dc, _bSingleColour ? yellow : seen ? green : red);
        // Both axes are mirrored: the minimum lies on the right and bottom edges. With 200 pixels
        // for -100 to 100, the position 50 lands at 200 - 150 = 50.
        const int px = wc - static_cast<int>((t[0] - _nXMin) * sx);
        const int py = hc - static_cast<int>((t[1] - _nYMin) * sy);
        win::Ellipse(dc, px - _nRadius, py - _nRadius, px + _nRadius, py + _nRadius);
    }
    // Takes the brushes out of the device context again, as GDI must not delete an object that is
    // still selected.
    win::RestoreDC(dc, saved);
    win::DeleteObject(yellow);
    win::DeleteObject(green);
    win::DeleteObject(red);
    win::DeleteObject(clip);
    win::EndPaint(_hWnd, &ps);
}

win::LRESULT TargetsViewer::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    auto* self = reinterpret_cast<TargetsViewer*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA));
    if (self && self->_hWnd == hwnd) {
        if (message == win::WM_PAINT) {
            self->paint();
            return 0;
        }
        if (message == win::WM_DESTROY) {
            // Cleared before the delete, so messages that follow WM_DESTROY, such as WM_NCDESTROY,
            // get the default handling and do not reach a deleted object.
            win::SetWindowLongPtr(hwnd, win::GWLP_USERDATA, 0);
            win::UnregisterClass(kClassName, g_hInstance);
            delete self;
            return 0;
        }
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
