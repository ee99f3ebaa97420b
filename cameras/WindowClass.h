#pragma once
// The hidden windows of the camera server: their class is registered once per
// process, by the first window made of it.
#include "cameras/CamfeedError.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace camfeed_detail {

// Registers `name` with `proc` unless it is registered already. A failing
// look-up other than "no such class" calls fail(error), which raises.
template <class Fail>
void registerWindowClassOr(const char* name, win::WNDPROC proc, Fail fail)
{
    win::WNDCLASS cls;
    if (win::GetClassInfo(nullptr, name, &cls)) return;
    const win::DWORD err = win::GetLastError();
    if (err != win::ERROR_CLASS_DOES_NOT_EXIST) fail(err);
    win::WNDCLASS reg;
    reg.style = 0;
    reg.lpfnWndProc = proc;
    reg.lpszClassName = name;
    win::RegisterClass(&reg);
}

// The same, a failing look-up raising CamfeedFatalError for `source` and
// `line`.
inline void registerWindowClass(const char* name, win::WNDPROC proc, const char* source, int line)
{
    registerWindowClassOr(name, proc, [source, line](win::DWORD err) {
        throw CamfeedFatalError(line, source, win::FormatMessage(err), nullptr, 50000);
    });
}

// A hidden window of class `name` (registered first with `proc` when
// needed), empty title, WS_POPUP | WS_DISABLED at 0, 0, size 0, no parent,
// with `owner` as its user data. A creation or binding failure raises
// CamfeedError with the system's text for `source` and `line` (a binding
// failure destroys the window first, and unregisters the class when
// `unregisterOnBindFailure`).
inline win::HWND createBoundWindow(const char* name, win::WNDPROC proc, void* owner,
                                   const char* source, int line, bool unregisterOnBindFailure)
{
    registerWindowClass(name, proc, source, line);
    win::HWND hWnd = win::CreateWindowEx(0, name, "", win::WS_POPUP | win::WS_DISABLED, 0, 0, 0, 0,
                                         nullptr, nullptr);
    if (!hWnd)
        throw CamfeedError(line, source, win::FormatMessage(win::GetLastError()), &g_CamfeedLogger,
                           40000);
    win::SetLastError(0);
    win::SetWindowLongPtr(hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(owner));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        win::DestroyWindow(hWnd);
        if (unregisterOnBindFailure) win::UnregisterClass(name, nullptr);
        throw CamfeedError(line, source, win::FormatMessage(err), &g_CamfeedLogger, 40000);
    }
    return hWnd;
}

}  // namespace camfeed_detail
