#pragma once
// The hidden message windows of the device libraries: a class registered
// once with its procedure, a popup, disabled, zero-sized window without
// parent, and its owner in the user-data slot. Failures raise Error (code
// 40000) on the caller's logger with the system's text for the last error.
#include <string>

#include "platform/mishap/Error.h"
#include "platform/win/LastError.h"
#include "platform/win/Window.h"

namespace log4cplus {
class Logger;
}

namespace devcommon {

inline win::HWND createHiddenWindow(win::WNDPROC proc, const char* className, void* userData,
                                    log4cplus::Logger& logger)
{
    win::WNDCLASS cls;
    if (!win::GetClassInfo(nullptr, className, &cls)) {
        const win::DWORD err = win::GetLastError();
        if (err != win::ERROR_CLASS_DOES_NOT_EXIST)
            throw Error(__LINE__, __FILE__, win::FormatMessage(err), &logger, 40000);
        win::WNDCLASS reg;
        reg.lpfnWndProc = proc;
        reg.lpszClassName = className;
        win::RegisterClass(&reg);
    }
    win::HWND hWnd = win::CreateWindowEx(0, className, "", win::WS_POPUP | win::WS_DISABLED, 0, 0,
                                         0, 0, nullptr, nullptr);
    if (!hWnd)
        throw Error(__LINE__, __FILE__, win::FormatMessage(win::GetLastError()), &logger, 40000);
    win::SetLastError(0);
    win::SetWindowLongPtr(hWnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(userData));
    const win::DWORD err = win::GetLastError();
    if (err != 0) {
        win::DestroyWindow(hWnd);
        throw Error(__LINE__, __FILE__, win::FormatMessage(err), &logger, 40000);
    }
    return hWnd;
}

// Destroys the window, then unregisters its class (refused while other
// windows of the class live).
inline void destroyHiddenWindow(win::HWND hWnd, const char* className)
{
    if (hWnd && win::IsWindow(hWnd)) win::DestroyWindow(hWnd);
    win::UnregisterClass(className, nullptr);
}

// The owner stored in a hidden window, null before it is stored.
template <class Owner>
Owner* hiddenWindowOwner(win::HWND hWnd)
{
    return reinterpret_cast<Owner*>(win::GetWindowLongPtr(hWnd, win::GWL_USERDATA));
}

}  // namespace devcommon
