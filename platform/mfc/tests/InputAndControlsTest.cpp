/*
 * Drives windows and controls with synthetic input and direct messages, then compares what they
 * report with values worked out by hand. A GuiTestWindow is either the target itself or the parent
 * that records its controls' notifications, and the recorded messages are filtered or counted
 * afterwards. The record is cleared after creation and just before the act under test, so earlier
 * messages don't count. The clipboard and the message box and menu responders outlive a single
 * step, so the order of steps matters there. Two bodies are shared by two tests each.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/InputDriver.h"

namespace {

// Keeps the order of arrival. Both ends of the range count, so passing the same message twice
// picks out just that one.
std::vector<MSG> only(const GuiTestWindow& w, UINT from, UINT to)
{
    std::vector<MSG> out;
    for (const MSG& m : w.messages)
        if (m.message >= from && m.message <= to) out.push_back(m);
    return out;
}

}  // namespace

namespace {

// Clicks, double clicks (with and without CS_DBLCLKS), drags with Shift and
// Ctrl, wheel notches and keys arrive with the flags, coordinates and
// virtual keys computed here; GetKeyState agrees.
void mouseAndKeysBecomeMessages()
{
    testsupport::InputDriver input;
    // The two windows differ in CS_DBLCLKS, which decides how a second quick press arrives. This
    // one also has a border, so client coordinates differ from window coordinates.
    GuiTestWindow plain(WS_POPUP | WS_BORDER | WS_VISIBLE, 50, 40, 120, 90, 0);
    GuiTestWindow dbl(WS_POPUP | WS_VISIBLE, 300, 40, 120, 90, CS_DBLCLKS);
    testsupport::settleGui();
    plain.clear();
    input.click(plain.hwnd(), POINT{10, 20});
    auto m = only(plain, WM_MOUSEFIRST, WM_MOUSELAST);
    // Exactly two also means that the click brought no WM_MOUSEMOVE. The assertion stops the test
    // here because the lines below index both entries.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(GET_X_LPARAM(m[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(m[0].lParam), 20);
    // The wParam tells which buttons are down after the event: the left one after the press, none
    // after the release.
    EXPECT_EQ(m[0].wParam, MK_LBUTTON);
    EXPECT_EQ(m[1].message, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(m[1].wParam, 0u);

    plain.clear();
    dbl.clear();
    input.doubleClick(plain.hwnd(), POINT{5, 5});
    input.doubleClick(dbl.hwnd(), POINT{5, 5});
    // Without CS_DBLCLKS the second press is one more WM_LBUTTONDOWN, giving 2 and 0. With it, the
    // second press becomes WM_LBUTTONDBLCLK, giving 1 and 1.
    EXPECT_EQ(plain.count(WM_LBUTTONDOWN), 2u);
    EXPECT_EQ(plain.count(WM_LBUTTONDBLCLK), 0u);
    EXPECT_EQ(dbl.count(WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(dbl.count(WM_LBUTTONDBLCLK), 1u);

    plain.clear();
    bool shiftSeen = false;
    // The key state is read while the move is being handled, because Shift need not be down any
    // more once the drag has returned. Returning false leaves the message to the default
    // procedure.
    plain.setHandler([&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
        if (msg == WM_MOUSEMOVE) shiftSeen = GetKeyState(VK_SHIFT) < 0;
        return false;
    });
    input.drag(plain.hwnd(), POINT{10, 10}, POINT{30, 50}, Qt::LeftButton,
               Qt::ShiftModifier | Qt::ControlModifier);
    m = only(plain, WM_MOUSEMOVE, WM_MOUSEMOVE);
    ASSERT_EQ(m.size(), 2u);
    // The last move carries the end point of the drag, with the held button and both modifiers
    // combined in its wParam.
    EXPECT_EQ(m[1].wParam, MK_LBUTTON | MK_SHIFT | MK_CONTROL);
    EXPECT_EQ(GET_X_LPARAM(m[1].lParam), 30);
    EXPECT_EQ(GET_Y_LPARAM(m[1].lParam), 50);
    EXPECT_TRUE(shiftSeen);

    plain.clear();
    // On Windows the wheel belongs to the window with the focus, so the window takes it first; the
    // keys further down need it as well.
    SetFocus(plain.hwnd());
    input.wheel(plain.hwnd(), POINT{7, 8}, -2, Qt::ControlModifier);
    m = only(plain, WM_MOUSEWHEEL, WM_MOUSEWHEEL);
    ASSERT_EQ(m.size(), 1u);
    // One notch is WHEEL_DELTA, 120, so two notches backwards give -240 in the signed high word.
    // The low word holds the key flags.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(m[0].wParam), -240);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(m[0].wParam), MK_CONTROL);
    // Unlike the clicks above, a wheel message gives its point in screen coordinates, so the
    // expected point is converted.
    POINT screen{7, 8};
    ClientToScreen(plain.hwnd(), &screen);
    EXPECT_EQ(GET_X_LPARAM(m[0].lParam), screen.x);
    EXPECT_EQ(GET_Y_LPARAM(m[0].lParam), screen.y);

    plain.clear();
    input.key(Qt::Key_A, Qt::NoModifier, "a");
    input.key(Qt::Key_Plus, Qt::KeypadModifier, "+");
    // Pressed and released separately so that the state can be read in between. GetKeyState sets
    // the high bit of a SHORT for a key that is down, which makes the value negative.
    input.keyDown(Qt::Key_Control, Qt::ControlModifier);
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    input.keyUp(Qt::Key_Control);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // The range spans WM_KEYDOWN, WM_KEYUP and WM_CHAR, whose numbers follow one another. The A
    // key fills entries 0 to 2, so entry 3 is the press of the keypad's plus.
    m = only(plain, WM_KEYDOWN, WM_CHAR);
    ASSERT_GE(m.size(), 5u);
    EXPECT_EQ(m[0].message, static_cast<UINT>(WM_KEYDOWN));
    // WM_KEYDOWN carries the virtual key, which is the capital letter even without Shift. The
    // character as typed comes in WM_CHAR.
    EXPECT_EQ(m[0].wParam, static_cast<WPARAM>('A'));
    EXPECT_EQ(m[1].message, static_cast<UINT>(WM_CHAR));
    EXPECT_EQ(m[1].wParam, static_cast<WPARAM>('a'));
    EXPECT_EQ(m[2].message, static_cast<UINT>(WM_KEYUP));
    EXPECT_EQ(m[3].wParam, static_cast<WPARAM>(VK_ADD));
}

}  // namespace

TEST(GuiInput, MouseAndKeysBecomeWindowMessages)
{
    mouseAndKeysBecomeMessages();
}

// The same body under a second suite name, so that a test filter can select either one alone.
TEST(GuiInputXvfb, MouseAndKeysBecomeWindowMessages)
{
    mouseAndKeysBecomeMessages();
}

namespace {

// One act on a fresh edit holding "Hello", with the text, the selection and the number of
// notifications expected after it.
struct EditCase {
    const char* name;
    std::function<void(HWND)> act;
    const char* text;
    DWORD selStart, selEnd;
    int changes;  // EN_CHANGE notifications
};

}  // namespace

// The EDIT control's selection, replacement, scrolling and notifications.
TEST(GuiControls, EditFollowsItsMessages)
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 200, 120);
    // In "limit", 7 characters are allowed and 5 are there, so only " w" of " world" fits and the
    // caret ends at 7. In "wide text", the five wide characters become one byte each, so the caret
    // ends at 5 + 5 = 10. A selection set as 4 to 1 is reported as 1 to 4.
    const EditCase cases[] = {
        {"replace all", [](HWND e) { SendMessage(e, EM_SETSEL, 0, -1); SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("xy")); }, "xy", 2, 2, 1},
        {"insert at end", [](HWND e) { SendMessage(e, EM_SETSEL, 5, 5); SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("!")); }, "Hello!", 6, 6, 1},
        {"clear a selection", [](HWND e) { SendMessage(e, EM_SETSEL, 1, 3); SendMessage(e, WM_CLEAR, 0, 0); }, "Hlo", 1, 1, 1},
        {"clear nothing", [](HWND e) { SendMessage(e, EM_SETSEL, 2, 2); SendMessage(e, WM_CLEAR, 0, 0); }, "Hello", 2, 2, 0},
        {"selection reversed", [](HWND e) { SendMessage(e, EM_SETSEL, 4, 1); }, "Hello", 1, 4, 0},
        {"limit", [](HWND e) { SendMessage(e, EM_SETLIMITTEXT, 7, 0); SendMessage(e, EM_SETSEL, 5, 5); SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(" world")); }, "Hello w", 7, 7, 1},
        {"read-only", [](HWND e) { SendMessage(e, EM_SETREADONLY, 1, 0); SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("no")); }, "Hello", 0, 0, 0},
        {"wide text in the code page", [](HWND e) { SendMessage(e, EM_SETSEL, 5, 5); SendMessageW(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(L" d\u00e9j\u00e0")); }, "Hello d\xe9j\xe0", 10, 10, 1},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        HWND edit = CreateWindowEx(0, "EDIT", "Hello", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 150, 24,
                                   parent.hwnd(), idToMenu(7), nullptr, nullptr);
        ASSERT_NE(edit, nullptr);
        // Drops whatever the creation of the edit sent, so that only the act's notifications are
        // counted.
        parent.clear();
        c.act(edit);
        char text[64];
        GetWindowText(edit, text, sizeof text);
        EXPECT_STREQ(text, c.text);
        DWORD a = 0, b = 0;
        SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        EXPECT_EQ(a, c.selStart);
        EXPECT_EQ(b, c.selEnd);
        int changes = 0, updates = 0;
        // A control's notification is a WM_COMMAND with the id in the low word, the code in the
        // high word and the control's handle in lParam.
        for (const MSG& m : parent.messages)
            if (m.message == WM_COMMAND && LOWORD(m.wParam) == 7 && reinterpret_cast<HWND>(m.lParam) == edit) {
                changes += HIWORD(m.wParam) == EN_CHANGE;
                updates += HIWORD(m.wParam) == EN_UPDATE;
            }
        EXPECT_EQ(changes, c.changes);
        // EN_UPDATE is expected as often as EN_CHANGE, and neither when the act leaves the text as
        // it was.
        EXPECT_EQ(updates, c.changes);
        DestroyWindow(edit);
    }

    // Multi-line: lines, scrolling, the first visible line and char positions.
    HWND multi = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                0, 0, 150, 60, parent.hwnd(), idToMenu(8), nullptr, nullptr);
    std::string all;
    // Each of the 20 lines ends with a break, so an empty line follows the last one. That makes 21
    // lines, numbered 0 to 20, which is why the scroll range below ends at 20.
    for (int i = 0; i < 20; ++i) all += "line " + std::to_string(i) + "\r\n";
    SetWindowText(multi, all.c_str());
    EXPECT_EQ(SendMessage(multi, EM_GETLINECOUNT, 0, 0), 21);
    EXPECT_EQ(SendMessage(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(multi, EM_LINESCROLL, 0, 5);
    EXPECT_EQ(SendMessage(multi, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    SendMessage(multi, EM_SETSEL, static_cast<WPARAM>(all.size()), static_cast<LPARAM>(all.size()));
    SendMessage(multi, EM_SCROLLCARET, 0, 0);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(multi, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 20);
    EXPECT_GE(si.nPos, static_cast<int>(si.nMax - si.nPage + 1));  // the last line in view
    // The answer packs the line into the high word and the character's index into the low word. A
    // point at the top left must hit the first character of the first visible line. The text is
    // 170 characters long, so its indexes fit a word.
    const LRESULT hit = SendMessage(multi, EM_CHARFROMPOS, 0, MAKELPARAM(1, 1));
    EXPECT_EQ(HIWORD(hit), SendMessage(multi, EM_GETFIRSTVISIBLELINE, 0, 0));
    EXPECT_EQ(LOWORD(hit), SendMessage(multi, EM_LINEINDEX, HIWORD(hit), 0));
    SendMessage(multi, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(4, 6));
    EXPECT_EQ(SendMessage(multi, EM_GETMARGINS, 0, 0), MAKELONG(4, 6));
    RECT fr;
    SendMessage(multi, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&fr));
    // The edit has no border, so the margins alone narrow the formatting rectangle: 4 on the left,
    // and 150 - 6 = 144 as the right edge.
    EXPECT_EQ(fr.left, 4);
    EXPECT_EQ(fr.right, 150 - 6);
    testsupport::saveScreenshot(testsupport::grabWindow(parent.hwnd()), "edit");

    // Typing through the input driver.
    HWND single = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 70, 150, 24,
                                 parent.hwnd(), idToMenu(9), nullptr, nullptr);
    testsupport::InputDriver input;
    // The click has to come first: it gives the edit the focus, and the typed keys go there.
    input.click(single, POINT{3, 3});
    EXPECT_EQ(GetFocus(), single);
    input.type("Ab1");
    input.key(Qt::Key_Backspace, Qt::NoModifier, "\b");
    char typed[16];
    GetWindowText(single, typed, sizeof typed);
    EXPECT_STREQ(typed, "Ab");
}

namespace {

// Copy and paste between edits over the desktop's clipboard, by messages and
// by keys; a read-only edit copies but refuses cut and paste, a password
// edit keeps its text off the clipboard.
void editsShareTheClipboard()
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 200, 160);
    // These edits get no id, since the checks here look at text and clipboard and not at
    // notifications.
    const auto edit = [&](const char* text, DWORD style, int y) {
        return CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, 0, y, 150, 24,
                              parent.hwnd(), nullptr, nullptr, nullptr);
    };
    const auto textOf = [](HWND e) {
        char text[64];
        GetWindowText(e, text, sizeof text);
        return std::string(text);
    };
    // Reads through Qt and not through an edit, which shows that the text really reached the
    // desktop's clipboard.
    const auto clipboard = [] { return QGuiApplication::clipboard()->text().toStdString(); };
    HWND from = edit("Hello world", 0, 0), to = edit("", 0, 30), locked = edit("fixed text", ES_READONLY, 60);
    HWND multi = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, 90, 150, 40,
                                parent.hwnd(), nullptr, nullptr, nullptr);

    SendMessage(from, EM_SETSEL, 0, 5);
    SendMessage(from, WM_COPY, 0, 0);
    EXPECT_EQ(clipboard(), "Hello");
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(to), "Hello");
    // Characters 5 to 11 are " world" with its leading space. Pasted at the caret that the first
    // paste left behind "Hello", they complete the sentence in the other edit.
    SendMessage(from, EM_SETSEL, 5, 11);
    SendMessage(from, WM_CUT, 0, 0);
    EXPECT_EQ(textOf(from), "Hello");
    EXPECT_EQ(clipboard(), " world");
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(to), "Hello world");

    // Keys: Ctrl+C in one edit, Ctrl+V in the other, Ctrl+X.
    testsupport::InputDriver input;
    SetFocus(to);
    SendMessage(to, EM_SETSEL, 6, 11);
    input.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "world");
    SetFocus(from);
    // An empty selection at 0 puts the caret in front, so "world" lands before "Hello". The Ctrl+X
    // below then cuts characters 5 to 10, which are "Hello" again.
    SendMessage(from, EM_SETSEL, 0, 0);
    input.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(textOf(from), "worldHello");
    SendMessage(from, EM_SETSEL, 5, 10);
    input.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(textOf(from), "world");
    EXPECT_EQ(clipboard(), "Hello");

    // Read-only: copies; cut and paste change nothing.
    SetFocus(locked);
    // Selects "fixed", so a cut that got through would show in the text and on the clipboard. The
    // clipboard must still hold the "Hello" of the step before.
    SendMessage(locked, EM_SETSEL, 0, 5);
    input.key(Qt::Key_X, Qt::ControlModifier);
    SendMessage(locked, WM_CUT, 0, 0);
    EXPECT_EQ(textOf(locked), "fixed text");
    EXPECT_EQ(clipboard(), "Hello");
    SendMessage(locked, WM_PASTE, 0, 0);
    input.key(Qt::Key_V, Qt::ControlModifier);
    SendMessage(locked, WM_CLEAR, 0, 0);
    EXPECT_EQ(textOf(locked), "fixed text");
    input.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "fixed");

    // Line breaks: the desktop's on the clipboard, CR LF in a multi-line
    // edit, the first line only in a single-line one.
    QGuiApplication::clipboard()->setText("one\ntwo");
    // The bare line feed becomes CR LF on the way into the edit, and the copy below turns it back
    // into a line feed.
    SendMessage(multi, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(multi), "one\r\ntwo");
    SendMessage(multi, EM_SETSEL, 0, -1);
    SendMessage(multi, WM_COPY, 0, 0);
    EXPECT_EQ(clipboard(), "one\ntwo");
    SetWindowText(to, "");
    SendMessage(to, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(to), "one");

    HWND secret = edit("secret", ES_PASSWORD, 130);
    SendMessage(secret, EM_SETSEL, 0, -1);
    // The whole text is selected, so only the password style holds it back. The clipboard keeps
    // the two lines copied from the multi-line edit.
    SendMessage(secret, WM_COPY, 0, 0);
    SendMessage(secret, WM_CUT, 0, 0);
    EXPECT_EQ(clipboard(), "one\ntwo");
    EXPECT_EQ(textOf(secret), "secret");
}

}  // namespace

TEST(GuiControls, EditsCopyCutAndPasteThroughTheClipboard)
{
    editsShareTheClipboard();
}

// Shares its body with the test above; only the suite name differs.
TEST(GuiControlsXvfb, EditsCopyCutAndPasteThroughTheClipboard)
{
    editsShareTheClipboard();
}

// The list box sorts with LBS_SORT and notifies selection changes.
TEST(GuiControls, ListBoxSortsAndNotifies)
{
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
    HWND list = CreateWindowEx(0, "listbox", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 0, 0, 100, 150,
                               parent.hwnd(), idToMenu(1), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    for (const char* s : {"C12", "a3", "B7"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char text[16];
    // The order ignores case. Sorted by character codes, "a3" would come last, after both
    // capitals.
    const char* expected[] = {"a3", "B7", "C12"};
    for (int i = 0; i < 3; ++i) {
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, expected[i]);
    }
    // Index 3 equals the number of items, so this appends. LB_INSERTSTRING puts an item where it
    // is told even with LBS_SORT, so "A0" stays at the end. Index 9 lies beyond the four items and
    // is refused.
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 3, reinterpret_cast<LPARAM>("A0")), 3);  // not sorted
    EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), LB_ERR);
    EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1);
    parent.clear();
    testsupport::InputDriver input;
    const int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
    // Rows are h pixels high, so 2 * h + 1 is just inside the third row, index 2.
    input.click(list, POINT{5, 2 * h + 1});
    EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 2);
    int selChanges = 0;
    for (const MSG& m : parent.messages)
        selChanges += m.message == WM_COMMAND && HIWORD(m.wParam) == LBN_SELCHANGE;
    EXPECT_EQ(selChanges, 1);
    EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 7, 0), LB_ERR);
    // Three added and one inserted make four; the refused insertion and deletion left the list
    // alone.
    EXPECT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 4);
}

// Scroll bars clamp their positions and report their limits.
TEST(GuiControls, ScrollBarsClampAndReportLimits)
{
    GuiTestWindow w(WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 100);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 500;
    // The highest position is nMax - nPage + 1 = 99 - 10 + 1 = 90, so 500 is cut down to 90.
    EXPECT_EQ(SetScrollInfo(w.hwnd(), SB_VERT, &si, TRUE), 90);
    EXPECT_EQ(getScrollLimit(w.hwnd(), SB_VERT), 90);
    // SetScrollPos returns the position before the call, still 90. The new one, -4, is raised to
    // the minimum, 0.
    EXPECT_EQ(SetScrollPos(w.hwnd(), SB_VERT, -4, TRUE), 90);
    EXPECT_EQ(GetScrollPos(w.hwnd(), SB_VERT), 0);
    // An unneeded bar goes, and with it 17 pixels of frame.
    si.fMask = SIF_PAGE;
    // Only the page changes; the range stays 0 to 99. A page of 200 covers all of it, so there is
    // nothing to scroll.
    si.nPage = 200;
    SetScrollInfo(w.hwnd(), SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongPtr(w.hwnd(), GWL_STYLE) & WS_VSCROLL);
    RECT cr;
    GetClientRect(w.hwnd(), &cr);
    EXPECT_EQ(cr.right, 100);

    HWND bar = CreateWindowEx(0, "SCROLLBAR", "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 0, 80, 100, 17, w.hwnd(),
                              idToMenu(3), nullptr, nullptr);
    SetScrollRange(bar, SB_CTL, 10, 20, TRUE);
    // The return value is the old position, which the new range had already raised to its minimum,
    // 10. This bar has no page set, so 99 is cut to the full maximum, 20.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 99, TRUE), 10);
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 20);
    testsupport::saveScreenshot(testsupport::grabWindow(w.hwnd()));
    w.clear();
    testsupport::InputDriver input;
    input.click(bar, POINT{95, 5});  // the right arrow
    // A scroll bar control puts its own handle in lParam, and the low word tells the kind of
    // scrolling. Checking both keeps other WM_HSCROLL messages out of the count.
    int lineRight = 0;
    for (const MSG& m : w.messages)
        lineRight += m.message == WM_HSCROLL && LOWORD(m.wParam) == SB_LINERIGHT && reinterpret_cast<HWND>(m.lParam) == bar;
    EXPECT_EQ(lineRight, 1);
}

// Message boxes and popup menus ask the responder, else answer their default.
TEST(GuiControls, ResponderlessBoxesAndMenusNeverBlock)
{
    // With no responder set, the answer is the default button. MB_DEFBUTTON2 makes that the second
    // of Yes and No.
    EXPECT_EQ(MessageBox(nullptr, "Text", "Caption", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Text", "Caption", MB_OK), IDOK);
    // Its text goes to the terminal, Windows-1252 as UTF-8.
    testing::internal::CaptureStderr();
    // The letter e after \xE9 is written \x65 because it would otherwise be read as another digit
    // of the escape. Byte E9 becomes C3 A9, and 97, the long dash in Windows-1252, becomes E2 80
    // 94. The caption is not printed.
    EXPECT_EQ(MessageBox(nullptr, "Donn\xE9\x65s \x97 perdues", "Erreur", MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Donn\xC3\xA9\x65s \xE2\x80\x94 perdues\n");
    mfc::setMessageBoxResponder([](const mfc::MessageBoxRequest& r) { return r.text == "Go?" ? IDYES : IDCANCEL; });
    EXPECT_EQ(MessageBox(nullptr, "Go?", "", MB_YESNOCANCEL), IDYES);
    // The responder stays in force until it is replaced, so it is emptied here to bring back the
    // default answers for what runs later.
    mfc::setMessageBoxResponder({});
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 11, "Eleven");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_CHECKED, 12, "Twelve");
    // With TPM_RETURNCMD the result is the chosen item's id, and 0 means that nothing was chosen.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
    mfc::setPopupMenuResponder([](const mfc::PopupMenuRequest& r) {
        // The separator counts as an item, so "Twelve" is at index 2. Its id comes back only if
        // the count and the check mark reached the responder.
        return r.items.size() == 3 && (r.items[2].flags & MF_CHECKED) ? static_cast<UINT>(r.items[2].id) : 0u;
    });
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 12);
    mfc::setPopupMenuResponder({});
    EXPECT_TRUE(DestroyMenu(menu));
    // The first call ended the handle, so a second one must fail.
    EXPECT_FALSE(DestroyMenu(menu));
}

// A button pressed on a child tells its parent (the point in the parent's
// client coordinates) unless the child asks not to; moves and releases do not.
TEST(GuiInput, ButtonPressOnAChildNotifiesItsParent)
{
    testsupport::InputDriver input;
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 40, 30, 300, 200, 0);
    // The children are declared after their parent and so are destroyed before it.
    GuiTestWindow child(WS_CHILD | WS_VISIBLE, 50, 60, 100, 80, 0, colorBrush(COLOR_WINDOW), 0, parent.hwnd());
    GuiTestWindow quiet(WS_CHILD | WS_VISIBLE, 180, 60, 100, 80, 0, colorBrush(COLOR_WINDOW),
                        WS_EX_NOPARENTNOTIFY, parent.hwnd());
    testsupport::settleGui();
    parent.clear();
    input.click(child.hwnd(), POINT{5, 7}, Qt::RightButton);
    input.click(child.hwnd(), POINT{6, 8});
    input.click(quiet.hwnd(), POINT{5, 5});
    const auto notes = only(parent, WM_PARENTNOTIFY, WM_PARENTNOTIFY);
    // Three presses but two notes: the child with WS_EX_NOPARENTNOTIFY adds none, and neither do
    // the releases.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(LOWORD(notes[0].wParam), static_cast<WORD>(WM_RBUTTONDOWN));
    // The child sits at 50, 60 in its parent, so a press at 5, 7 is reported at 55, 67.
    EXPECT_EQ(GET_X_LPARAM(notes[0].lParam), 55);
    EXPECT_EQ(GET_Y_LPARAM(notes[0].lParam), 67);
    EXPECT_EQ(LOWORD(notes[1].wParam), static_cast<WORD>(WM_LBUTTONDOWN));
    // Telling the parent does not take the press away from the child.
    EXPECT_EQ(child.count(WM_RBUTTONDOWN), 1u);
}

// A left drag where the hit test answers HTCAPTION moves the window by the
// cursor's travel; the window sees no client mouse messages meanwhile.
TEST(GuiInput, LeftDragOnTheCaptionMovesTheWindow)
{
    testsupport::InputDriver input;
    GuiTestWindow w(WS_POPUP | WS_VISIBLE, 40, 30, 200, 150, 0);
    // Asks the default procedure first and renames only its HTCLIENT, so the whole client area
    // acts as a caption. The handler must return true for its result to be used.
    w.setHandler([](HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
        if (msg != WM_NCHITTEST) return false;
        *result = DefWindowProc(hwnd, msg, wp, lp) == HTCLIENT ? HTCAPTION : HTNOWHERE;
        return true;
    });
    testsupport::settleGui();
    w.clear();
    input.press(w.hwnd(), POINT{10, 10});
    input.move(w.hwnd(), POINT{35, 22});
    // The move took the cursor 25 right and 12 down, so the window goes from 40, 30 to 65, 42. As
    // it followed the cursor, the cursor is again at 10, 10 in its client area, and the release is
    // given there.
    input.release(w.hwnd(), POINT{10, 10});
    RECT r;
    GetWindowRect(w.hwnd(), &r);
    EXPECT_EQ(r.left, 65);
    EXPECT_EQ(r.top, 42);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(w.count(WM_LBUTTONDOWN) + w.count(WM_MOUSEMOVE) + w.count(WM_LBUTTONUP), 0u);
    // Released: the next move moves nothing.
    input.move(w.hwnd(), POINT{50, 50});
    GetWindowRect(w.hwnd(), &r);
    EXPECT_EQ(r.left, 65);
}

// Alt+F4 on a child asks its top-level window to close (WM_SYSCOMMAND
// SC_CLOSE, then WM_CLOSE); F4 alone does nothing.
TEST(GuiInput, AltF4AsksTheTopLevelWindowToClose)
{
    testsupport::InputDriver input;
    GuiTestWindow parent(WS_POPUP | WS_VISIBLE, 40, 30, 300, 200, 0);
    // Answering WM_CLOSE here keeps the window alive, since the default procedure would destroy
    // it. The counts and the final IsWindow check rely on that.
    parent.setHandler([](HWND, UINT msg, WPARAM, LPARAM, LRESULT* result) {
        if (msg != WM_CLOSE) return false;
        *result = 0;
        return true;
    });
    GuiTestWindow child(WS_CHILD | WS_VISIBLE, 50, 60, 100, 80, 0, colorBrush(COLOR_WINDOW), 0, parent.hwnd());
    testsupport::settleGui();
    // The focus is on the child, so a command recorded by the parent must have been passed up from
    // there.
    SetFocus(child.hwnd());
    parent.clear();
    input.key(Qt::Key_F4);
    EXPECT_EQ(parent.count(WM_SYSCOMMAND), 0u);
    input.key(Qt::Key_F4, Qt::AltModifier);
    const auto commands = only(parent, WM_SYSCOMMAND, WM_SYSCOMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // Windows uses the low four bits of a WM_SYSCOMMAND's wParam for itself, so they are masked
    // off before comparing.
    EXPECT_EQ(commands[0].wParam & 0xFFF0, SC_CLOSE);
    EXPECT_EQ(parent.count(WM_CLOSE), 1u);
    EXPECT_TRUE(IsWindow(parent.hwnd()));
}
