#pragma once

#include <atomic>

#include "platform/win/Window.h"

namespace afx {
class CWnd;
}

// Replaces a window's procedure by one that offers every message to
// ProcessWindowMessage first and chains to the previous procedure otherwise.
// Several objects stack on one window and leave it in any order. Everything
// runs on the window's thread; only GetHandle may be read from any thread.
class CSubclassWnd {
public:
    CSubclassWnd();
    virtual ~CSubclassWnd();
    CSubclassWnd(const CSubclassWnd&) = delete;
    CSubclassWnd& operator=(const CSubclassWnd&) = delete;

    // False when this object subclasses a window already, the handle is no
    // window, no procedure slot is free or the procedure cannot be replaced.
    // With reflect, a child's parent gets a message reflector.
    bool SubclassWindow(win::HWND hwnd, bool reflect);
    bool SubclassWindow(afx::CWnd* wnd, bool reflect);
    // The released window, 0 when this object was not on it.
    win::HWND UnsubclassWindow();

    win::HWND GetHandle() const { return m_hWnd.load(); }
    const win::MSG* GetCurrentMessage() const { return m_pCurrentMsg; }

    win::LRESULT DefWindowProcA(win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT DefWindowProcA();
    win::LRESULT SendMessageA(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0);
    win::BOOL PostMessageA(win::UINT message, win::WPARAM wParam = 0, win::LPARAM lParam = 0);
    void SendMessageToDescendants(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, bool deep);

    virtual bool ProcessWindowMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                                      win::LRESULT& result);
    virtual void OnFinalMessage() {}

    // The procedure installed for the object in pool slot `slot`.
    static win::LRESULT route(int slot, win::HWND hwnd, win::UINT message, win::WPARAM wParam,
                              win::LPARAM lParam);

private:
    void forget();

    int m_slot = -1;
    win::WNDPROC m_pfnSuperWindowProc;
    const win::MSG* m_pCurrentMsg = nullptr;
    std::atomic<win::HWND> m_hWnd{nullptr};
};

// Sends the notifications that children send to the parent back to the child
// as the reflected-notification message; deletes itself when the parent goes.
class CMessageReflector : public CSubclassWnd {
public:
    explicit CMessageReflector(win::HWND parent);
    bool ProcessWindowMessage(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                              win::LRESULT& result) override;
    void OnFinalMessage() override;
};

// What the reflected notification carries in lParam.
struct ReflectionRecord {
    win::UINT message;  // the notification's message + OCM_BASE
    win::WPARAM wParam;
    win::LPARAM lParam;
    win::BOOL handled;  // written by the child
};
constexpr win::UINT OCM_BASE = 0x2000;
