/*
 * Sets up the hidden windows on which the TCP server and client receive their messages. A caller
 * takes the lock, makes sure that the class exists, then creates the window with its owner stored
 * in it. Failures come back as a result or a null handle, with the system's code in `error`.
 */
#include "comm/netlink/HiddenWindow.h"

#include "platform/win/LastError.h"

namespace ows {
namespace detail {

std::unique_lock<std::mutex> lockWindowClasses()
{
    static std::mutex m;
    return std::unique_lock<std::mutex>(m);
}

WindowClassResult ensureWindowClass(const char* name, win::WNDPROC proc, win::DWORD& error)
{
    win::WNDCLASS cls;
    if (win::GetClassInfo(nullptr, name, &cls)) return WindowClassResult::Ready;
    error = win::GetLastError();
    if (error != win::ERROR_CLASS_DOES_NOT_EXIST) return WindowClassResult::LookupFailed;
    win::WNDCLASS reg;
    reg.style = 0;
    reg.lpfnWndProc = proc;
    reg.lpszClassName = name;
    if (win::RegisterClass(&reg)) return WindowClassResult::Ready;
    error = win::GetLastError();
    // Something else may register the name between the lookup and this call; the class then
    // exists, which is all the caller needs.
    return error == win::ERROR_CLASS_ALREADY_EXISTS ? WindowClassResult::Ready
                                                    : WindowClassResult::RegistrationFailed;
}

win::HWND createHiddenWindow(const char* name, void* owner, win::DWORD& error)
{
    win::HWND hwnd = win::CreateWindowEx(0, name, "", win::WS_POPUP | win::WS_DISABLED, 0, 0, 0, 0,
                                         nullptr, nullptr);
    if (!hwnd) {
        error = win::GetLastError();
        return nullptr;
    }
    // SetWindowLongPtr returns the previous value, which is 0 for a new window, so only a cleared
    // last error tells success from failure.
    win::SetLastError(0);
    if (!win::SetWindowLongPtr(hwnd, win::GWL_USERDATA, reinterpret_cast<win::LONG_PTR>(owner)) &&
        win::GetLastError() != 0) {
        error = win::GetLastError();
        win::DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

}  // namespace detail
}  // namespace ows
