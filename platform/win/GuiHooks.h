#pragma once

#include <chrono>

#include "platform/win/Window.h"

// The seam between the message core and the GUI layer (platform/mfc), which
// installs itself once a QApplication exists. Internal to the two.
//
// The GUI thread is the one the hooks say (the thread of the QApplication).
// Its windows made by the full CreateWindowEx (not under HWND_MESSAGE, not
// children of a hidden window) are GUI windows: the core
// keeps their handle, procedure, slots and queue, the GUI layer everything
// else. Waits for input on the GUI thread let Qt process its events instead
// of blocking the thread.
namespace win {
namespace detail {

class GuiHooks {
public:
    virtual ~GuiHooks() = default;

    // Under the core's lock: whether the calling thread is the GUI thread.
    virtual bool guiThread() = 0;

    // Any thread, maybe under the core's lock (so it takes no lock that is
    // held around a call into the core): input arrived for the GUI thread.
    virtual void wake() = 0;
    // GUI thread, core lock not held: lets Qt process its events, blocking
    // until at least one arrives (wake() posts one) or, when `realDeadline` is
    // not max(), until then.
    virtual void waitForEvents(std::chrono::steady_clock::time_point realDeadline) = 0;
    // GUI thread, core lock not held: lets Qt process the events it has
    // waiting, without waiting for more.
    virtual void serveEvents() = 0;
    // GUI thread, core lock not held: the queue is empty; a WM_PAINT that
    // passes the filters, for a window with an update region.
    virtual bool paintMessage(MSG* out, HWND filter, UINT filterMin, UINT filterMax,
                              bool remove) = 0;

    // Creation of a GUI window, around WM_CREATE (core lock not held). `cs`
    // may be changed (default positions). False from beforeCreate fails the
    // creation (the window is destroyed).
    virtual bool beforeCreate(HWND hwnd, CREATESTRUCT& cs) = 0;
    virtual void afterCreate(HWND hwnd) = 0;
    // Before WM_DESTROY reaches the window; after its WM_NCDESTROY.
    virtual void beforeDestroy(HWND hwnd) = 0;
    virtual void destroyed(HWND hwnd) = 0;
    // The default procedure of a GUI window.
    virtual LRESULT defWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// Installs (or, with null, removes) the hooks.
void setGuiHooks(GuiHooks* hooks);
// Whether the window is a GUI window; whether the calling thread is the GUI thread.
bool isGuiWindow(HWND hwnd);
bool onGuiThread();
// Changes bits of the style slot without the checks of SetWindowLongPtr
// (WS_VISIBLE, WS_DISABLED as the GUI layer shows and enables).
void setStyleBits(HWND hwnd, DWORD mask, DWORD bits);
// The GUI thread's depth of waits for input: the GUI layer's wake-up event
// pumps the core's messages only outside them.
int guiWaitDepth();

}  // namespace detail
}  // namespace win
