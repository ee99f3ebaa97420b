/*
 * Shows a message window and blocks in a nested message loop until it is answered. The window
 * hands its answer to keepAnswer, which files it under the window's address, and displayMsgWnd
 * collects it from there once the loop ends. With neither a responder nor a display, no window is
 * made.
 */
#include "platform/widgetry/DisplayMsgWnd.h"

#include <log4cplus/loggingmacros.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>

#include "platform/mfc/Windows.h"
#include "platform/mishap/Utf8Text.h"
#include "platform/widgetry/WidgetryLog.h"

using namespace win;

namespace {

// The answers of the modal windows still waiting (they may nest).
std::map<MsgWnd*, int>& answers()
{
    static std::map<MsgWnd*, int> m;
    return m;
}

void keepAnswer(int answer, MsgWnd* window) { answers()[window] = answer; }

// A variable that is set but empty counts as not set.
bool set(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v;
}

bool headless()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::strcmp(platform, "offscreen") == 0) return true;
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

}  // namespace

extern "C" void InitWidgetryDLL()
{
    // The stand-in has nothing to prepare: its window classes are made on
    // first use.
}

int displayMsgWnd(const std::string& text, int x, int y, MsgWnd::MsgWndStyle style, const std::string& title,
                  const std::string& first, const std::string& second, HWND owner)
{
    if (!widgetry::hasMsgWndResponder() && headless()) {
        LOG4CPLUS_WARN(widgetry::logger(), "message (no display, answered 1): " << text << " | " << title);
        // The window texts are Windows-1252; the terminal reads UTF-8.
        std::cerr << mishap::printableUtf8(text) << '\n';
        if (!title.empty()) std::cerr << mishap::printableUtf8(title) << '\n';
        std::cerr.flush();
        return 1;
    }
    MsgWnd window(text, x, y, style, title, first, second, &keepAnswer, owner);
    if (!window.GetSafeHwnd()) return 0;
    MSG msg;
    while (!window.isAnswered()) {
        const BOOL got = GetMessage(&msg, nullptr, 0, 0);
        if (got == 0) {
            // GetMessage has taken the quit message off the queue; posting it again lets the
            // enclosing loop end too, with the same exit code.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // Stays 0 when the loop ended before an answer was filed.
    int answer = 0;
    const auto it = answers().find(&window);
    if (it != answers().end()) {
        answer = it->second;
        // The key is the address of a local object, which a later call may reuse, so the entry
        // must not outlive this call.
        answers().erase(it);
    }
    return answer;
}
