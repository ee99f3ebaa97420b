/*
 * Moves the pointer over a subclassed child window and checks the shared tip window: what it
 * shows, when it asks for its text and when it hides. A move leads to the window's hit test, whose
 * callback text makes the tip ask through a notification, and the window's answer is what the
 * fixture reads back from the tip. The notification codes pile up in one vector, so a test clears
 * it before it checks that nothing more was asked. A last test covers caseless string comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/mfc/AfxCmn.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/InputDriver.h"

namespace {

// A window with one tool, left of x = 50, whose text it gives on request in
// the form it answers WM_NOTIFYFORMAT with; long texts from its own buffer.
class ToolWindow : public CWnd {
public:
    bool wide = false;
    std::string text;
    std::wstring wideText;
    std::vector<UINT> codes;
    INT_PTR OnToolHitTest(CPoint p, TOOLINFO* info) const override
    {
        // The x coordinate alone decides; -1 means that there is no tool here.
        if (p.x >= 50) return -1;
        info->hwnd = m_hWnd;
        info->uId = 7;
        info->rect = RECT{0, 0, 50, 50};
        // The callback value instead of a text is what makes the tip send a TTN_NEEDTEXT
        // notification.
        info->lpszText = LPSTR_TEXTCALLBACK;
        return 7;
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        // This answer picks between TTN_NEEDTEXTA and TTN_NEEDTEXTW.
        if (m == WM_NOTIFYFORMAT) return wide ? NFR_UNICODE : NFR_ANSI;
        return CWnd::WindowProc(m, w, l);
    }
    BOOL OnNotify(WPARAM, LPARAM l, LRESULT* r) override
    {
        auto* hdr = reinterpret_cast<NMHDR*>(l);
        // Recorded before the code is looked at, so an unexpected notification would show up in
        // the tests too.
        codes.push_back(hdr->code);
        EXPECT_EQ(hdr->idFrom, 7u);
        EXPECT_EQ(hdr->hwndFrom, AfxGetToolTipWindow());
        if (hdr->code == TTN_NEEDTEXTA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(l);
            // szText holds 80 characters with the terminator: 79 fit, while the 90 of the long
            // case go through lpszText. That pointer must outlive this call, hence the member
            // string.
            if (text.size() < sizeof info->szText) std::strcpy(info->szText, text.c_str());
            else info->lpszText = &text[0];
        } else if (hdr->code == TTN_NEEDTEXTW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(l);
            wideText.assign(text.begin(), text.end());
            // Counted in characters: sizeof the wide array would give bytes and let too long a
            // text through.
            if (wideText.size() < 80) std::wcscpy(info->szText, wideText.c_str());
            else info->lpszText = &wideText[0];
        }
        *r = 0;
        return TRUE;
    }
};

struct ToolFixture {
    GuiTestWindow top{WS_POPUP | WS_VISIBLE, 0, 0, 200, 100};
    GuiTestWindow child{WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, CS_HREDRAW | CS_VREDRAW, colorBrush(COLOR_WINDOW), 0,
                        top.hwnd()};
    ToolWindow tool;
    testsupport::InputDriver input;
    ToolFixture()
    {
        tool.SubclassWindow(child.hwnd());
        tool.EnableToolTips();
    }
    // Runs before the members are destroyed, so the tool lets go of the child while that window
    // still exists.
    ~ToolFixture() { tool.UnsubclassWindow(); }
    std::string tipText() const
    {
        HWND tip = AfxGetToolTipWindow();
        if (!tip || !IsWindowVisible(tip)) return "<hidden>";
        char buffer[512] = {};
        GetWindowText(tip, buffer, sizeof buffer);
        return buffer;
    }
};

TEST(ToolTips, ShowTheToolTextAskedForInTheWindowsForm)
{
    const std::string long90(90, 'x');
    struct Case {
        bool wide;
        std::string text;
        UINT code;
    };
    for (const Case& c : {Case{false, "Tip 1", TTN_NEEDTEXTA}, Case{true, "Tip 1", TTN_NEEDTEXTW},
                          Case{false, long90, TTN_NEEDTEXTA}, Case{true, long90, TTN_NEEDTEXTW}}) {
        SCOPED_TRACE(std::to_string(c.wide) + " " + c.text);
        ToolFixture f;
        f.tool.wide = c.wide;
        f.tool.text = c.text;
        f.input.move(f.child.hwnd(), POINT{10, 10});
        EXPECT_EQ(f.tipText(), c.text);
        // Comparing the whole vector proves one request, in the right form, and no other
        // notification.
        ASSERT_EQ(f.tool.codes, std::vector<UINT>{c.code});
        // The same tool again is not asked again; off the tool the tip hides.
        f.input.move(f.child.hwnd(), POINT{20, 10});
        EXPECT_EQ(f.tool.codes.size(), 1u);
        f.input.move(f.child.hwnd(), POINT{100, 10});
        EXPECT_EQ(f.tipText(), "<hidden>");
    }
}

TEST(ToolTips, ButtonPressHidesAndDisablingStopsTheTips)
{
    ToolFixture f;
    f.tool.text = "Tip";
    f.input.move(f.child.hwnd(), POINT{10, 10});
    EXPECT_EQ(f.tipText(), "Tip");
    f.input.press(f.child.hwnd(), POINT{10, 10});
    f.input.release(f.child.hwnd(), POINT{10, 10});
    EXPECT_EQ(f.tipText(), "<hidden>");
    f.tool.EnableToolTips(FALSE);
    f.tool.codes.clear();
    // x = 12 is still on the tool, so a tip would be due here if tips were enabled.
    f.input.move(f.child.hwnd(), POINT{12, 10});
    EXPECT_EQ(f.tipText(), "<hidden>");
    EXPECT_TRUE(f.tool.codes.empty());
}

TEST(ToolTips, MaximumWidthIsKeptByTheTipWindow)
{
    ToolFixture f;
    f.tool.text = "Tip";
    f.input.move(f.child.hwnd(), POINT{10, 10});
    HWND tip = AfxGetToolTipWindow();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0), -1);
    // The message returns the previous width; -1 stands for no maximum.
    EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 3000), -1);
    EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0), 3000);
}

TEST(CString, CompareNoCaseFoldsAsciiOnly)
{
    EXPECT_EQ(CString("abc").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("A1").CompareNoCase("a2"), 0);
    EXPECT_GT(CString("b").CompareNoCase("A"), 0);
    // With the case folded, "ab" is a prefix of "ab c", and the shorter string sorts first.
    EXPECT_LT(CString("ab").CompareNoCase("AB c"), 0);
    // Bytes above 127 are compared as they are.
    EXPECT_NE(CString("\xC4").CompareNoCase("\xE4"), 0);
    // Bytes compare as unsigned: 0x7A is below 0xE4, which as a signed char would be negative and
    // sort first.
    EXPECT_LT(CString("z").CompareNoCase("\xE4"), 0);
}

}  // namespace
