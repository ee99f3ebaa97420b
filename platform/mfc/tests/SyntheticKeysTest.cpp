#include <gtest/gtest.h>

#include <thread>

#include "platform/mfc/tests/GuiWindowFixture.h"
#include "platform/win/KeyboardInput.h"

namespace {

// The messages of one subclassed control.
struct KeyRecord {
    static inline std::vector<MSG> seen;
    static inline WNDPROC original = nullptr;
    static LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
            seen.push_back(MSG{hwnd, message, wParam, lParam, 0});
        return CallWindowProc(original, hwnd, message, wParam, lParam);
    }
};

// keybd_event from another thread reaches the focused edit as WM_KEYDOWN and
// WM_KEYUP, the scan code in bits 16 to 23, the up event with the previous
// state and transition bits; nothing reaches the unfocused window.
TEST(GuiInput, SynthesisedKeysGoToTheFocusedWindow)
{
    GuiTestWindow top(WS_POPUP | WS_VISIBLE, 40, 40, 200, 80, 0);
    HWND edit = CreateWindowEx(0, "EDIT", "text", WS_CHILD | WS_VISIBLE, 0, 0, 150, 24, top.hwnd(),
                               nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, edit);
    KeyRecord::seen.clear();
    KeyRecord::original = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyRecord::proc)));
    SetFocus(edit);
    mfc::processGuiEvents();
    top.clear();

    std::thread other([] {
        win::keybd_event(VK_RETURN, 13, 0, 0);
        win::keybd_event(VK_RETURN, 13, win::KEYEVENTF_KEYUP, 0);
    });
    other.join();
    mfc::processGuiEvents();

    ASSERT_EQ(2u, KeyRecord::seen.size());
    EXPECT_EQ(WM_KEYDOWN, KeyRecord::seen[0].message);
    EXPECT_EQ(WM_KEYUP, KeyRecord::seen[1].message);
    for (const MSG& m : KeyRecord::seen) {
        EXPECT_EQ(static_cast<WPARAM>(VK_RETURN), m.wParam);
        EXPECT_EQ(13, (m.lParam >> 16) & 0xFF);
        EXPECT_EQ(1, m.lParam & 0xFFFF);
    }
    EXPECT_EQ(0, (KeyRecord::seen[0].lParam >> 30) & 3);
    EXPECT_EQ(3, (KeyRecord::seen[1].lParam >> 30) & 3);
    EXPECT_EQ(0u, top.count(WM_KEYDOWN) + top.count(WM_KEYUP));
    EXPECT_GE(GetKeyState(VK_RETURN), 0);
    DestroyWindow(edit);
}

}  // namespace
