/*
 * Builds a window with a message and a bar in the constructor, shows it at once and lets setPos
 * move the bar. The window procedure is static and reaches the object through the window's user
 * data, which is set after creation and cleared before destruction. Both the destructor and a
 * close command of the system go through destroyWindow, which clears the control pointers, so
 * setPos may still be called after the operator has closed the window.
 */
#include "ui/app/OspGui/ProgressWnd.h"

#include <log4cplus/loggingmacros.h>

#include "platform/mfc/Afx.h"
#include "platform/win/LastError.h"
#include "support/lang/TxtData.h"
#include "ui/app/KorvoError.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/components/tools/ColorStatic.h"
#include "ui/components/tools/CustomButton.h"
#include "ui/components/tools/ProgressBar.h"

namespace {

constexpr win::DWORD kMaxMessage = 260;

[[noreturn]] void classFailure(int line, win::DWORD error)
{
    std::string message = win::FormatMessage(error);
    if (message.size() > kMaxMessage) message.resize(kMaxMessage);
    throw OmbrelServerPanelError(line, "ProgressWnd", message);
}

void registerClassOnce(win::WNDPROC proc)
{
    win::WNDCLASSEX wc;
    if (win::GetClassInfoEx(g_hInstance, ProgressWnd::kClassName, &wc)) return;
    const win::DWORD lookup = win::GetLastError();
    // Only a missing class leads on to registering; another lookup error throws. The error is
    // fetched right after the failed call, before a further call can replace it.
    if (lookup != win::ERROR_CLASS_DOES_NOT_EXIST) classFailure(__LINE__, lookup);
    wc = win::WNDCLASSEX();
    wc.style = win::CS_HREDRAW | win::CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = g_hInstance;
    wc.hIcon = win::LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = win::LoadCursor(nullptr, IDC_ARROW);
    // Nothing erases the background; WM_PAINT fills the whole client area itself.
    wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::HOLLOW_BRUSH));
    wc.lpszClassName = ProgressWnd::kClassName;
    if (!win::RegisterClassEx(&wc)) classFailure(__LINE__, win::GetLastError());
}

// Bold 14-point Verdana at the screen's resolution.
win::LOGFONT messageFont(win::HWND hwnd)
{
    win::LOGFONT lf{};
    win::HDC dc = win::GetDC(hwnd);
    // Negative means the height of the characters without the cell's leading: 14 points at 96 dots
    // per inch give -1344 / 72 = -18.
    lf.lfHeight = -(14 * win::GetDeviceCaps(dc, win::LOGPIXELSY)) / 72;
    win::ReleaseDC(hwnd, dc);
    lf.lfWeight = win::FW_BOLD;
    lf.lfCharSet = win::DEFAULT_CHARSET;
    lf.lfPitchAndFamily = win::FIXED_PITCH;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Verdana");
    return lf;
}

}  // namespace

ProgressWnd::ProgressWnd(const std::string& text, int width, int height, int low, int high)
{
    LOG4CPLUS_TRACE(g_logger, "ProgressWnd::ProgressWnd begin");
    registerClassOnce(&ProgressWnd::windowProc);
    // One missing dimension is enough to have both computed; 100 x 100 is only a start from which
    // the frame can be measured.
    const bool selfSized = width <= 0 || height <= 0;
    if (selfSized) width = height = 100;
    _hWnd = win::CreateWindowEx(win::WS_EX_TOPMOST, kClassName, TxtData::getInstance().gettext(161).c_str(),
                                win::WS_CAPTION, 0, 0, width, height, nullptr, nullptr, g_hInstance, nullptr);
    if (!_hWnd) classFailure(__LINE__, win::GetLastError());
    win::RECT wr, cr;
    if (selfSized) {
        const win::LOGFONT lf = messageFont(_hWnd);
        int textWidth = 0, textHeight = 0;
        computeTextSize(_hWnd, text, &lf, textWidth, textHeight);
        win::GetWindowRect(_hWnd, &wr);
        win::GetClientRect(_hWnd, &cr);
        // The window is the text plus frame plus margins. A text of 200 x 40 gives a client area
        // of 260 x 130: the message fills 200 x 40 at (30, 30), and the bar starts at 130 - 60 =
        // 70, right below it.
        width = textWidth + (wr.right - wr.left) - (cr.right - cr.left) + 60;
        height = textHeight + (wr.bottom - wr.top) - (cr.bottom - cr.top) + 90;
    }
    // The whole screen stands in when the work area cannot be read.
    win::RECT work{0, 0, win::GetSystemMetrics(win::SM_CXSCREEN), win::GetSystemMetrics(win::SM_CYSCREEN)};
    win::SystemParametersInfo(win::SPI_GETWORKAREA, 0, &work, 0);
    win::SetWindowPos(_hWnd, nullptr, (work.right - work.left - width) / 2, (work.bottom - work.top - height) / 2,
                      width, height, win::SWP_NOZORDER | (selfSized ? 0 : win::SWP_NOSIZE));
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, reinterpret_cast<win::LONG_PTR>(this));
    win::GetClientRect(_hWnd, &cr);
    _pMessage = new ColorStatic(_hWnd, 30, 30, cr.right - 60, cr.bottom - 90);
    _pMessage->SetFontHeight(14);
    _pMessage->SetText(text, false);
    _pBar = new ProgressBar(_hWnd, cr.left + 30, cr.bottom - 60, cr.right - 60, 20, low, high);
    _pBar->SetFrontColor(0xFF0000);
    _pBar->SetBackColor(0xFFFFFF);
    win::SetWindowPos(_hWnd, win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE);
    win::ShowWindow(_hWnd, win::SW_SHOW);
    // Sends WM_PAINT now instead of waiting for the message loop, which the caller's long step may
    // not reach for a while.
    win::UpdateWindow(_hWnd);
    win::SetFocus(_hWnd);
    win::SetForegroundWindow(_hWnd);
    LOG4CPLUS_TRACE(g_logger, "ProgressWnd::ProgressWnd end (" << width << " x " << height << ")");
}

ProgressWnd::~ProgressWnd()
{
    // The class goes once no window of it is left.
    destroyWindow();
    win::UnregisterClass(kClassName, g_hInstance);
}

void ProgressWnd::destroyWindow()
{
    // The controls' objects go with their windows.
    _pMessage = nullptr;
    _pBar = nullptr;
    if (!win::IsWindow(_hWnd)) return;
    // From here on, messages sent during the destruction find no object.
    win::SetWindowLongPtr(_hWnd, win::GWLP_USERDATA, 0);
    win::DestroyWindow(_hWnd);
}

void ProgressWnd::setPos(int position)
{
    if (_pBar) _pBar->SetPos(position);
}

win::LRESULT ProgressWnd::windowProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    switch (message) {
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(hwnd, &ps);
        win::RECT r;
        win::GetClientRect(hwnd, &r);
        win::HBRUSH background = win::CreateSolidBrush(kBackground);
        win::FillRect(dc, &r, background);
        win::DeleteObject(background);
        win::HGDIOBJ old = win::SelectObject(dc, win::GetStockObject(win::WHITE_BRUSH));
        win::Rectangle(dc, r.left + 10, r.top + 10, r.right - 10, r.bottom - 10);
        win::SelectObject(dc, old);
        win::EndPaint(hwnd, &ps);
        return 0;
    }
    case win::WM_SYSCOMMAND:
        // The system uses the low four bits itself, so they are masked off. Other commands go on
        // to DefWindowProc.
        if ((wParam & 0xFFF0) != win::SC_CLOSE) break;
        // The owner keeps the object; its destructor finds no window.
        if (auto* self = reinterpret_cast<ProgressWnd*>(win::GetWindowLongPtr(hwnd, win::GWLP_USERDATA)))
            self->destroyWindow();
        else
            win::DestroyWindow(hwnd);
        // Fails without effect while another window of the class is open; the class then stays for
        // it.
        win::UnregisterClass(kClassName, g_hInstance);
        return 0;
    default: break;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}
