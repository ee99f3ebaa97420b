#pragma once

#include <chrono>
#include <functional>

#include "platform/win/WinTypes.h"

// Hidden message windows, per-thread message queues and window timers.
//
// A window belongs to the thread that created it: its procedure runs on that
// thread only, when the thread dispatches the window's messages (DispatchMessage,
// pumpMessages) or sends one itself (SendMessage). Any thread may post to a
// window or a thread, arm and kill a window's timers, read and write its user
// data and ask IsWindow. A thread's windows and timers go with the thread.
//
// Timers run on the process clock of platform/timekeep: on a manual clock a
// timer falls due while the clock is advanced past its time. A due timer is
// marked on its window; its WM_TIMER (wParam the timer id) is taken after
// every posted message, and a timer that falls due again before it was taken
// still gives one WM_TIMER. Killing a timer also drops its WM_TIMER not yet
// taken.
namespace win {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

// A window class. Names compare case-insensitively; classes are the
// process's, whatever the instance.
struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HINSTANCE hInstance = nullptr;
    const char* lpszClassName = nullptr;
};

// What WM_CREATE carries in lParam.
struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    DWORD dwExStyle = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
};

// Classes. RegisterClass: 0 with ERROR_CLASS_ALREADY_EXISTS for a known name,
// ERROR_INVALID_PARAMETER without a name or procedure. GetClassInfo: false
// with ERROR_CLASS_DOES_NOT_EXIST for an unknown name. UnregisterClass: false
// with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of
// the class exist.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);

// Creates a window of a registered class on the calling thread and sends it
// WM_CREATE; null (ERROR_CLASS_DOES_NOT_EXIST for an unknown class) on
// failure, or when the procedure answers -1 to WM_CREATE. Windows here are
// never shown: position and size are kept only for WM_CREATE.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent = nullptr,
                    void* createParam = nullptr);
// Sends WM_DESTROY then WM_NCDESTROY and removes the window with its queued
// messages and timers. Only the owning thread may (ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The thread that owns the window; 0 for a handle that is not a window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId = nullptr);

// The user-data slot (GWLP_USERDATA only: others fail with
// ERROR_INVALID_INDEX). The setter answers the previous value; 0 with the last
// error set on failure (and, as the system's, leaves the last error alone on
// success).
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);

// The default procedure: WM_CLOSE destroys the window; every message answers 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Appends to the queue of the window's thread; a null window posts to the
// calling thread. ERROR_INVALID_WINDOW_HANDLE for a window that is gone.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Appends a message without window to a thread's queue; ERROR_INVALID_THREAD_ID
// for a thread that is unknown or has ended.
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Ends the thread's message loop: GetMessage answers 0 with WM_QUIT once the
// posted messages before it are taken.
void PostQuitMessage(int exitCode);
// Calls the procedure of a window of the calling thread and answers its
// result. Sending to another thread's window is not supported: 0 with
// ERROR_ACCESS_DENIED (also for a window that is gone:
// ERROR_INVALID_WINDOW_HANDLE).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Takes (PM_REMOVE) or reads (PM_NOREMOVE) the first message of the calling
// thread's queue that passes the filters: `hwnd` null passes every message,
// (HWND)-1 only messages without window, a window only its own messages;
// messages from `filterMin` to `filterMax`, every message when both are 0.
// False when none passes (and for a filter window that is gone).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Waits without limit for a message that passes the filters and takes it:
// answers 0 for WM_QUIT, -1 for a filter window that is gone, else 1.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Calls the procedure of the message's window (of the calling thread) and
// answers its result; 0 for a message without window or a window gone.
LRESULT DispatchMessage(const MSG* msg);

// Arms (or re-arms, from now) timer `id` of the window with a period of
// `elapseMs` (at least 10 ms); answers the id, 0 on failure. Any thread may
// arm and kill a window's timers.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs);
// False with ERROR_INVALID_PARAMETER for an unknown timer.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The process clock in milliseconds, wrapping at 2^32.
DWORD GetTickCount();

// Dispatches every message waiting for the calling thread, and those that its
// procedures post meanwhile, until none waits (WM_QUIT stays queued); answers
// how many it dispatched.
int pumpMessages();
// Test helper: pumps until done() holds, waiting for messages in between;
// false when done() still fails after `realTimeLimit` of real time (whatever
// the process clock).
bool pumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds realTimeLimit = std::chrono::seconds(10));

}  // namespace win
