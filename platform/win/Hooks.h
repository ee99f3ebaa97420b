#pragma once

#include "platform/win/WinTypes.h"

// Get-message hooks of one thread: GetMessage and PeekMessage call the
// thread's hooks (the newest first) with each message they take or read,
// outside the queue's lock: wParam is PM_REMOVE when the message is taken,
// PM_NOREMOVE when it is only read, lParam the MSG (which a hook may change).
namespace win {

struct HHOOK__;
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_GETMESSAGE = 3;
constexpr int HC_ACTION = 0;
constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;

// Type WH_GETMESSAGE for one thread (`threadId` not 0) only; null with
// ERROR_INVALID_PARAMETER otherwise. The module is not used.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
// Calls the hook after `hook` in its thread's chain; 0 when there is none
// (or `hook` is no longer installed).
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// ERROR_INVALID_HOOK_HANDLE for a hook that is not installed.
BOOL UnhookWindowsHookEx(HHOOK hook);

// The next UnhookWindowsHookEx fails (ERROR_ACCESS_DENIED) and keeps the hook.
void failNextUnhookForTesting();

namespace detail {
// Called by GetMessage and PeekMessage on the calling thread.
void callGetMessageHooks(MSG* msg, bool removed);
}  // namespace detail

}  // namespace win
