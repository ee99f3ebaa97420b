#include "platform/win/Hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/LastError.h"
#include "platform/win/Threads.h"
#include "platform/win/Window.h"
#include "testing/WinTestSupport.h"

using namespace win;

namespace {

std::vector<std::string> seen;
HHOOK first = nullptr, second = nullptr;
bool unhookInside = false;

std::string describe(const char* who, WPARAM removed, LPARAM msg)
{
    const MSG* m = reinterpret_cast<const MSG*>(msg);
    return std::string(who) + ":" + std::to_string(m->message) + (removed ? "/taken" : "/read") +
           (m->hwnd ? "/window" : "");
}

LRESULT firstProc(int code, WPARAM wParam, LPARAM lParam)
{
    seen.push_back(describe("first", wParam, lParam));
    return CallNextHookEx(first, code, wParam, lParam);
}

LRESULT secondProc(int code, WPARAM wParam, LPARAM lParam)
{
    seen.push_back(describe("second", wParam, lParam));
    if (unhookInside) {
        unhookInside = false;
        EXPECT_TRUE(UnhookWindowsHookEx(second));
        second = nullptr;
    }
    // A hook may change the message it passes on.
    reinterpret_cast<MSG*>(lParam)->lParam += 1;
    return CallNextHookEx(second, code, wParam, lParam);
}

}  // namespace

TEST(GetMessageHook, SeesEveryMessageTakenOrReadNewestHookFirst)
{
    testsupport::RecordingWindow window;
    const DWORD self = GetCurrentThreadId();
    EXPECT_EQ(nullptr, SetWindowsHookEx(WH_GETMESSAGE, firstProc, nullptr, 0));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(nullptr, SetWindowsHookEx(2, firstProc, nullptr, self));
    first = SetWindowsHookEx(WH_GETMESSAGE, firstProc, nullptr, self);
    second = SetWindowsHookEx(WH_GETMESSAGE, secondProc, nullptr, self);
    ASSERT_TRUE(first && second);

    MSG msg;
    ASSERT_TRUE(PostThreadMessage(self, WM_APP, 0, 10));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.lParam, 11);  // changed by the second hook, the queue's copy untouched
    ASSERT_TRUE(PostMessage(window.hwnd(), WM_APP + 1, 0, 0));
    ASSERT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
    const std::string app = std::to_string(WM_APP), app1 = std::to_string(WM_APP + 1);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "second:" + app + "/read", "first:" + app + "/read",
                        "second:" + app + "/taken", "first:" + app + "/taken",
                        "second:" + app1 + "/taken/window", "first:" + app1 + "/taken/window"}));

    // Removal inside the hook; then a failing removal keeps the hook.
    seen.clear();
    unhookInside = true;
    ASSERT_TRUE(PostThreadMessage(self, WM_APP, 0, 0));
    ASSERT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
    ASSERT_TRUE(PostThreadMessage(self, WM_APP, 0, 0));
    ASSERT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
    EXPECT_EQ(seen, (std::vector<std::string>{"second:" + app + "/taken", "first:" + app + "/taken",
                                              "first:" + app + "/taken"}));
    failNextUnhookForTesting();
    EXPECT_FALSE(UnhookWindowsHookEx(first));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_TRUE(UnhookWindowsHookEx(first));
    EXPECT_FALSE(UnhookWindowsHookEx(first));
    EXPECT_EQ(ERROR_INVALID_HOOK_HANDLE, GetLastError());

    seen.clear();
    ASSERT_TRUE(PostThreadMessage(self, WM_APP, 0, 0));
    ASSERT_EQ(1, GetMessage(&msg, nullptr, 0, 0));
    EXPECT_TRUE(seen.empty());
}
