#pragma once
// The hidden message windows of the device libraries: a class registered once
// per process, a popup, disabled, zero-sized window with its owner in the
// user data. Failures raise an Error (code 40000) with the system's text on
// the caller's logger.
#include "platform/mishap/Error.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace log4cplus {
class Logger;
}

namespace devwindow {

// Registers `name` with `proc` unless it is registered already; a look-up
// failing for another reason than "no such class" raises.
inline void registerWindowClass(const char* name, win::WNDPROC proc, const char* source, int line,
                                log4cplus::Logger* logger)
{
    win::WNDCLASS cls;
    if (win::GetClassInfo(nullptr, name, &cls)) return;
    const win::DWORD err = win::GetLastError();
    if (err != win::ERROR_CLASS_DOES_NOT_EXIST)
        throw ::Error(line, source, win::FormatMessage(err), logger, 40000);
    win::WNDCLASS reg;
    reg.style = 0;
    reg.lpfnWndProc = proc;
    reg.lpszClassName = name;
    win::RegisterClass(&reg);
}

// A hidden window of class `name` (registered first when needed) with
// `owner` as its user data. A window that cannot be created raises; when the
// owner cannot be stored the window is destroyed and null returned.
inline win::HWND createHiddenWindow(const char* name, win::WNDPROC proc, void* owner,
                                    const char* source, int line, log4cplus::Logger* logger)
{
    registerWindowClass(name, proc, source, line, logger);
    win::HWND hWnd = win::CreateWindowEx(0, name, "", win::WS_POPUP | win::WS_DISABLED, 0, 0, 0, 0,
                                         nullptr, nullptr);
    if (!hWnd) throw ::Error(line, source, win::FormatMessage(win::GetLastError()), logger, 40000);
    win::SetLastError(0);
    win::SetWindowLongPtr(hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(owner));
    if (win::GetLastError() != 0) {
        win::DestroyWindow(hWnd);
        return nullptr;
    }
    return hWnd;
}

// Destroys the window (when any) and unregisters its class.
inline void destroyHiddenWindow(win::HWND hWnd, const char* name)
{
    if (hWnd) win::DestroyWindow(hWnd);
    win::UnregisterClass(name, nullptr);
}

}  // namespace devwindow
