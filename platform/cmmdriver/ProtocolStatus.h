#pragma once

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

    void setParentWnd(win::HWND wnd);
    void setMessageBoxAnswer(int button);
    std::vector<std::string> calls() const;

private:
    mutable std::mutex _mutex;
    win::HWND _parent = nullptr;
    int _answer = 1;
    std::vector<std::string> _calls;
};

}  // namespace CMMDriverLib
