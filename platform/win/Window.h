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
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// A window class. Names compare case-insensitively. A class belongs to the
// instance that registered it: lookups with an instance find its own class
// first, then one registered without instance, then a CS_GLOBALCLASS one (the
// standard controls); a lookup without instance takes the first of the name.
struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HINSTANCE hInstance = nullptr;
    const char* lpszClassName = nullptr;
};

// The full form of a class, for windows that the GUI layer shows.
struct WNDCLASSEX {
    UINT cbSize = sizeof(WNDCLASSEX);
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    int cbClsExtra = 0;
    int cbWndExtra = 0;
    HINSTANCE hInstance = nullptr;
    HICON hIcon = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr;
    const char* lpszMenuName = nullptr;
    const char* lpszClassName = nullptr;
    HICON hIconSm = nullptr;
};
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_BYTEALIGNWINDOW = 0x2000;
constexpr UINT CS_GLOBALCLASS = 0x4000;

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
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);
BOOL GetClassInfoEx(HINSTANCE instance, const char* className, WNDCLASSEX* windowClass);

// One message id in 0xC000-0xFFFF per name (case-insensitive) for the life of
// the process; 0 with ERROR_INVALID_PARAMETER for a null or empty name.
UINT RegisterWindowMessage(const char* name);

// Creates a window of a registered class on the calling thread and sends it
// WM_CREATE; null (ERROR_CLASS_DOES_NOT_EXIST for an unknown class) on
// failure, or when the procedure answers -1 to WM_CREATE. Windows here are
// never shown: position and size are kept only for WM_CREATE.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent = nullptr,
                    void* createParam = nullptr);
// The system's full form. Made on the GUI thread (platform/mfc, while a
// QApplication exists) and not under HWND_MESSAGE, the window is a real one:
// the GUI layer gives it a widget, its geometry, its non-client messages and
// WM_SIZE/WM_MOVE after WM_CREATE. Elsewhere it is a hidden message window
// as above. For a child (WS_CHILD) `menu` is its id.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* createParam);
// Sends WM_DESTROY then WM_NCDESTROY and removes the window with its queued
// messages and timers. Only the owning thread may (ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// The thread that owns the window; 0 for a handle that is not a window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId = nullptr);

// The slots: GWLP_USERDATA, GWLP_WNDPROC (the procedure: the setter answers
// the previous one, so a subclasser chains to it with CallWindowProc),
// GWL_STYLE, GWL_EXSTYLE, GWLP_ID, and, for reading only, GWLP_HINSTANCE and
// GWLP_HWNDPARENT; another index fails with ERROR_INVALID_INDEX. The setter
// answers the previous value; 0 with the last error set on failure (and, as
// the system's, leaves the last error alone on success). A new style takes
// effect on the frame with SetWindowPos(SWP_FRAMECHANGED), as the system's.
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
inline LONG_PTR SetWindowLong(HWND hwnd, int index, LONG_PTR value)
{
    return SetWindowLongPtr(hwnd, index, value);
}
inline LONG_PTR GetWindowLong(HWND hwnd, int index)
{
    return GetWindowLongPtr(hwnd, index);
}
// Calls `proc` (a procedure answered by GWLP_WNDPROC) with the message.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The default procedure: WM_CLOSE destroys the window; every message answers 0.
// A window of the GUI layer gets its default handling there (non-client
// area, painting, text, sizing).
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
// result. Sending to a window of the GUI thread from another thread is a
// blocking call that the GUI thread serves when it next looks at its queue
// (GetMessage, PeekMessage, a wait for input, pumpMessages, or Qt's event
// loop); while it waits, the sender serves the messages sent to its own
// thread, so two threads sending to each other do not lock up. Sending to
// another thread's hidden window is not supported: 0 with ERROR_ACCESS_DENIED
// (for a window that is gone, or goes before it is served:
// ERROR_INVALID_WINDOW_HANDLE).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// True while the calling thread serves a message that another thread sent
// (and waits for).
BOOL InSendMessage();

// Takes (PM_REMOVE) or reads (PM_NOREMOVE) the first message of the calling
// thread's queue that passes the filters: `hwnd` null passes every message,
// (HWND)-1 only messages without window, a window only its own messages;
// messages from `filterMin` to `filterMax`, every message when both are 0.
// False when none passes (and for a filter window that is gone).
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Looks at the queue once for several filters: bit i is set when
// PeekMessage(PM_NOREMOVE) with filters[i] would find a message (at most 32).
struct MessageFilter {
    HWND hwnd = nullptr;
    UINT min = 0;
    UINT max = 0;
};
unsigned PeekMessageMask(const MessageFilter* filters, unsigned count);
// The same look, then the first message that filters[choose(mask)] passes
// taken into *msg as PeekMessage(PM_REMOVE) takes it, in the same look at the
// queue where no paint message of the GUI layer counts: `taken` is that
// index, or -1 when choose answered -1 or no message was taken. choose may
// run with the message core locked: it must call nothing of this layer (nor
// log). Answers the mask.
unsigned PeekMessageMaskAndTake(const MessageFilter* filters, unsigned count,
                                const std::function<int(unsigned)>& choose, MSG* msg, int& taken);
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
// A timer without window (null `hwnd`) belongs to the calling thread: `id` 0
// makes a new one, the id of one of the thread's timers re-arms it; its
// WM_TIMER comes without window, lParam `proc`, and DispatchMessage calls
// `proc` (null window, WM_TIMER, id, tick count).
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// False with ERROR_INVALID_PARAMETER for an unknown timer; a null window
// kills a timer of the calling thread.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// The process clock in milliseconds, wrapping at 2^32.
DWORD GetTickCount();

// Dispatches every message waiting for the calling thread, and those that its
// procedures post meanwhile, until none waits (WM_QUIT stays queued); answers
// how many it dispatched. On the GUI thread that includes messages sent from
// other threads and the WM_PAINT of windows with an update region.
int pumpMessages();
// Test helper: pumps until done() holds, waiting for messages in between;
// false when done() still fails after `realTimeLimit` of real time (whatever
// the process clock).
bool pumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds realTimeLimit = std::chrono::seconds(10));

}  // namespace win
