#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/tests/GuiWindowFixture.h"

namespace {

// Line starts of a text, found the plain way (lines end at CR LF).
std::vector<int> plainLineStarts(const std::string& text)
{
    std::vector<int> starts{0};
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(static_cast<int>(i + 2));
    return starts;
}

void replaceAt(HWND edit, int from, int to, const char* with)
{
    SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
    SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(with));
}

std::string textOf(HWND edit)
{
    const int n = GetWindowTextLength(edit);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowText(edit, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

}  // namespace

// The line count and line indices follow every kind of change: appends (a CR
// at the end of one and its LF at the start of the next included), changes in
// the middle, a CR LF cut in two, whole new texts.
TEST(GuiControls, EditLinesFollowEveryChange)
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 200, 120);
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, 0, 0, 150, 60,
                               parent.hwnd(), nullptr, nullptr, nullptr);
    struct Step {
        const char* name;
        void (*act)(HWND);
    } steps[] = {
        {"append a line", [](HWND e) { replaceAt(e, 0, 0, "one\r\n"); }},
        {"append a CR alone", [](HWND e) { replaceAt(e, 5, 5, "two\r"); }},
        {"its LF comes next", [](HWND e) { replaceAt(e, 9, 9, "\nthree"); }},
        {"insert in the middle", [](HWND e) { replaceAt(e, 2, 2, "\r\nx"); }},
        {"cut a CR LF in two", [](HWND e) { replaceAt(e, 3, 3, "-"); }},
        {"replace a line end", [](HWND e) { replaceAt(e, 0, 0, ""); replaceAt(e, 9, 11, " "); }},
        {"new text", [](HWND e) { SetWindowText(e, "a\r\nb\r\n\r\nc"); }},
        {"append after it", [](HWND e) { replaceAt(e, 9, 9, "\r\nd\r\n"); }},
        {"clear all", [](HWND e) { SendMessage(e, EM_SETSEL, 0, -1); SendMessage(e, WM_CLEAR, 0, 0); }},
        {"append again", [](HWND e) { replaceAt(e, 0, 0, "e\r\nf"); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act(edit);
        const std::string text = textOf(edit);
        const std::vector<int> starts = plainLineStarts(text);
        ASSERT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(starts.size())) << text;
        for (std::size_t line = 0; line < starts.size(); ++line)
            EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, line, 0), starts[line]) << "line " << line;
        EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, text.size(), 0), static_cast<LRESULT>(starts.size() - 1));
    }
}

// A multi-line edit whose caret is in view keeps it in view when its client
// area shrinks (a horizontal scroll bar appearing under a log that follows its
// last line); one scrolled away stays where the user put it.
TEST(GuiControls, EditKeepsItsCaretInViewWhenItShrinks)
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
    HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                               0, 0, 200, 120, parent.hwnd(), nullptr, nullptr, nullptr);
    std::string all;
    for (int i = 0; i < 40; ++i) all += "line " + std::to_string(i) + "\r\n";
    replaceAt(edit, 0, 0, all.c_str());
    auto lastLineInView = [edit] {
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(edit, SB_VERT, &si);
        return si.nPos >= si.nMax - static_cast<int>(si.nPage) + 1;
    };
    ASSERT_TRUE(lastLineInView());
    ShowScrollBar(edit, SB_HORZ, TRUE);
    EXPECT_TRUE(lastLineInView());
    SetWindowPos(edit, nullptr, 0, 0, 200, 60, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(lastLineInView());

    SendMessage(edit, EM_LINESCROLL, 0, -30);
    const LRESULT first = SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0);
    SetWindowPos(edit, nullptr, 0, 0, 200, 40, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(SendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0), first);
}
