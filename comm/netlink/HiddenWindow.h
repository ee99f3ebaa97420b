#pragma once

#include <mutex>

#include "platform/win/Window.h"

// Internal to NetLink: the hidden windows of the TCP server and client.
namespace ows {
namespace detail {

enum class WindowClassResult { Ready, LookupFailed, RegistrationFailed };

// Held around making a class and its window, and around destroying a window
// and unregistering its class, so that a thread ending one side's window
// never unregisters a class another thread is about to use.
std::unique_lock<std::mutex> lockWindowClasses();

// Registers `name` with `proc` (4 extra bytes, no style) unless it exists;
// `error` gets the failure's code.
WindowClassResult ensureWindowClass(const char* name, win::WNDPROC proc, win::DWORD& error);

// A window of the class, empty title, WS_POPUP | WS_DISABLED at 0, 0, size
// 0, with `owner` as its user data; null with `error` set on failure.
win::HWND createHiddenWindow(const char* name, void* owner, win::DWORD& error);

}  // namespace detail
}  // namespace ows
