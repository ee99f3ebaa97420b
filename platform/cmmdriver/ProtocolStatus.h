#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

namespace CMMDriverLib {

// The protocol's link to the host's window, callable from any thread. The
// stand-in records each call ("GetParentWnd", "EnableModeless 0|1",
// "MessageBoxA <type>|<caption>|<text>"); MessageBoxA answers the button
// that tests set (IDOK, 1, at first).
class CThreadSafeCMMProtocolStatus {
public:
    win::HWND GetParentWnd();
    void EnableModeless(win::BOOL enable);
    int MessageBoxA(const char* text, const char* caption, win::UINT type);

    // Whether the protocol is connected to its device (false at first).
    bool IsConnected() const;
    void SetConnected(bool connected);

    void setParentWnd(win::HWND wnd);
    void setMessageBoxAnswer(int button);
    // Called (outside the lock) while a box is up, before it answers.
    void setMessageBoxObserver(std::function<void()> observer);
    std::vector<std::string> calls() const;

private:
    mutable std::mutex _mutex;
    win::HWND _parent = nullptr;
    int _answer = 1;
    bool _connected = false;
    std::function<void()> _observer;
    std::vector<std::string> _calls;
};

}  // namespace CMMDriverLib
