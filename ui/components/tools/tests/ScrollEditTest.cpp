/*
 * Checks that CScrollEdit shows and hides its scroll bars as the text changes, by reading the
 * window style bits. A fixture creates the control in a popup parent and measures text in the same
 * font, so most expected limits come from the font rather than from fixed pixel numbers. One test
 * sets whole texts around those limits, the other sends characters until the horizontal bar
 * appears.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/GuiTestSupport.h"
#include "ui/components/tools/ScrollEdit.h"

namespace {

// A scroll edit without border in the GUI font.
struct ScrollEditFixture {
    CWnd parent;
    CScrollEdit edit;
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    ScrollEditFixture(int width, int height)
    {
        parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                        nullptr);
        edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &parent, 3);
        edit.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    SIZE extent(const std::string& text)
    {
        CClientDC dc(&edit);
        // A fresh DC starts with the system font, so the control's font is selected for measuring,
        // and the old object goes back before the DC is released.
        HGDIOBJ old = SelectObject(dc.m_hDC, font);
        SIZE s{};
        GetTextExtentPoint32(dc.m_hDC, text.c_str(), static_cast<int>(text.size()), &s);
        SelectObject(dc.m_hDC, old);
        return s;
    }
    bool hBar() const { return (edit.GetStyle() & WS_HSCROLL) != 0; }
    bool vBar() const { return (edit.GetStyle() & WS_VSCROLL) != 0; }
};

TEST(ScrollEdit, BarsFollowTheWidestLineAndTheLineCount)
{
    ScrollEditFixture f(200, 100);
    EXPECT_TRUE(f.edit.GetStyle() & ES_MULTILINE);
    f.edit.SetWindowText("short");
    EXPECT_FALSE(f.hBar());
    EXPECT_FALSE(f.vBar());
    EXPECT_FALSE(f.edit.horizontalBarShown());

    const std::string line = "abcdefghijklmn";
    const SIZE w = f.extent(line);
    const SIZE space = f.extent(" ");
    struct Case {
        int width, height;
        std::string text;
        bool h, v;
    };
    const int rows = 3;
    // A text that exactly fills the client already gets its bar: with three rows of height, two
    // lines show none and three do. "a\nb\n" counts as three lines.
    const Case cases[] = {
        {w.cx, 100, line, true, false},             // exactly as wide as the client
        {w.cx + 1, 100, line, false, false},
        {w.cx + 1, 100, line + "\r\n" + line + "\r", false, false},  // CR not measured
        {w.cx + 40, rows * space.cy, "a\nb", false, false},
        {w.cx + 40, rows * space.cy, "a\nb\n", false, true},  // a final line feed adds a line
        {w.cx + 40, rows * space.cy, "a\n\nb", false, true},
        {w.cx + 40, rows * space.cy, "", false, false},
    };
    for (const Case& c : cases) {
        f.edit.SetWindowText("x");  // both bars off: the client is the window
        // Resizing comes before the new text, so that the text change is judged against the new
        // size.
        f.edit.MoveWindow(0, 0, c.width, c.height);
        f.edit.SetWindowText(c.text.c_str());
        EXPECT_EQ(f.hBar(), c.h) << c.text << " in " << c.width;
        EXPECT_EQ(f.vBar(), c.v) << c.text << " in " << c.height;
    }
}

TEST(ScrollEdit, TypingUpdatesTheBarsAfterEachKey)
{
    ScrollEditFixture f(60, 200);
    f.edit.SetWindowText("");
    ASSERT_FALSE(f.hBar());
    ASSERT_NE(CScrollEdit::UWM_CHECKTEXT, 0u);
    int keys = 0;
    // The cap ends the loop if the bar never appears.
    while (!f.hBar() && keys < 60) {
        f.edit.SendMessage(WM_CHAR, 'w', 1);
        testsupport::settleGui();
        ++keys;
        CString text;
        f.edit.GetWindowText(text);
        // No bar is up before each key, so the client is still the full 60 px wide.
        const bool wide = f.extent(static_cast<const char*>(text)).cx >= 60;
        EXPECT_EQ(f.hBar(), wide) << keys;
    }
    EXPECT_TRUE(f.hBar());
    EXPECT_GT(keys, 1);
    testsupport::saveScreenshot(testsupport::grabWindow(f.parent.m_hWnd));
}

}  // namespace
