#include <gtest/gtest.h>

#include <QPainter>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/InputDriver.h"
#include "testing/XDisplay.h"

namespace {

constexpr int kComboId = 42;
const char* const kItems[] = {"Delta", "alpha", "Charlie", "bravo"};  // sorted: alpha bravo Charlie Delta

// A window with a sorted drop-down list of four items near its bottom edge
// (its template height, 120, leaves room for the whole list), recording
// the combo box's notifications.
struct ComboFixture {
    explicit ComboFixture(int x = 100, int y = 100)
        : parent(WS_POPUP | WS_BORDER | WS_VISIBLE, x, y, 220, 90, 0, colorBrush(COLOR_BTNFACE))
    {
        combo = CreateWindowEx(0, "COMBOBOX", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_SORT,
                               20, 50, 150, 120, parent.hwnd(), idToMenu(kComboId), nullptr, nullptr);
        for (const char* item : kItems) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        testsupport::settleGui();
        parent.clear();
    }
    // The notification codes since the last call.
    std::vector<WORD> codes()
    {
        std::vector<WORD> out;
        for (const MSG& m : parent.messages)
            if (m.message == WM_COMMAND && LOWORD(m.wParam) == kComboId && reinterpret_cast<HWND>(m.lParam) == combo)
                out.push_back(HIWORD(m.wParam));
        parent.clear();
        return out;
    }
    bool dropped() const { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
    int selected() const { return static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0)); }
    std::string text() const
    {
        char buffer[64] = {};
        GetWindowText(combo, buffer, sizeof buffer);
        return buffer;
    }
    // The dropped list: the visible top-level window the combo box owns.
    HWND list() const
    {
        for (HWND h : mfc::detail::allWindows())
            if (GetWindow(h, GW_OWNER) == combo && IsWindowVisible(h)) return h;
        return nullptr;
    }
    RECT field() const
    {
        RECT r;
        GetWindowRect(combo, &r);
        return r;
    }
    POINT fieldCentre() const
    {
        const RECT r = field();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The centre of the list's item `i` on the screen (four rows, a border
    // of one pixel).
    POINT itemCentre(int i) const
    {
        RECT r;
        GetWindowRect(list(), &r);
        const int h = (r.bottom - r.top - 2) / 4;
        return POINT{(r.left + r.right) / 2, r.top + 1 + i * h + h / 2};
    }

    GuiTestWindow parent;
    HWND combo = nullptr;
};

using Codes = std::vector<WORD>;

// How a scenario clicks: offscreen through the widgets, on a display with
// the real mouse; then waits until `done` holds.
using Clicker = std::function<bool(POINT screen, const std::function<bool()>& done)>;

Clicker widgetClicks()
{
    return [](POINT screen, const std::function<bool()>& done) {
        const HWND target = WindowFromPoint(screen);
        if (!target) return false;
        POINT client = screen;
        ScreenToClient(target, &client);
        testsupport::InputDriver().click(target, client);
        return win::pumpMessagesUntil(done, std::chrono::seconds(5));
    };
}

Clicker realClicks()
{
    return [](POINT screen, const std::function<bool()>& done) {
        return testsupport::realClick(screen.x, screen.y) && win::pumpMessagesUntil(done, std::chrono::seconds(10));
    };
}

// A click on the field drops the list under it (CBN_DROPDOWN); a click on
// an item chooses it (CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE); a click
// beside the list, or on the field again, closes it unchanged.
void clicksOpenAndChoose(ComboFixture& f, const Clicker& click)
{
    ASSERT_TRUE(click(f.fieldCentre(), [&] { return f.dropped(); })) << "a click on the field opens the list";
    EXPECT_EQ(f.codes(), (Codes{CBN_DROPDOWN}));
    ASSERT_NE(f.list(), nullptr);
    RECT list;
    GetWindowRect(f.list(), &list);
    const RECT field = f.field();
    EXPECT_EQ(list.top, field.bottom);
    EXPECT_EQ(list.left, field.left);
    EXPECT_EQ(list.right, field.right);
    RECT parent;
    GetWindowRect(f.parent.hwnd(), &parent);
    EXPECT_GT(list.bottom, parent.bottom) << "the list reaches out of its window";
    EXPECT_EQ(GetFocus(), f.combo);

    ASSERT_TRUE(click(f.itemCentre(2), [&] { return !f.dropped(); }));
    EXPECT_EQ(f.selected(), 2);
    EXPECT_EQ(f.text(), "Charlie");
    EXPECT_EQ(f.codes(), (Codes{CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE}));
    EXPECT_EQ(f.list(), nullptr);

    ASSERT_TRUE(click(f.fieldCentre(), [&] { return f.dropped(); }));
    POINT beside{parent.left + 5, parent.top + 5};
    ASSERT_TRUE(click(beside, [&] { return !f.dropped(); })) << "a click beside the list closes it";
    EXPECT_EQ(f.selected(), 2);
    EXPECT_EQ(f.codes(), (Codes{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    ASSERT_TRUE(click(f.fieldCentre(), [&] { return f.dropped(); }));
    ASSERT_TRUE(click(f.fieldCentre(), [&] { return !f.dropped(); })) << "a second click on the field closes it";
    EXPECT_EQ(f.selected(), 2);
    EXPECT_EQ(f.codes(), (Codes{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

}  // namespace

TEST(GuiComboBox, AClickOpensTheListAndAClickOnAnItemChoosesIt)
{
    ComboFixture f;
    clicksOpenAndChoose(f, widgetClicks());
}

// The keys of the focused field and of its open list, as the system's:
// arrows, Home and End and letters move the selection (CBN_SELCHANGE when
// it changed); Alt+Down and F4 open and close the list; Return closes it,
// Escape too (with CBN_SELENDCANCEL) without ending the dialog.
TEST(GuiComboBox, KeysMoveTheSelectionAndOpenAndCloseTheList)
{
    ComboFixture f;
    SetFocus(f.combo);
    testsupport::InputDriver input;
    struct Step {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        int selected;
        bool dropped;
        Codes codes;
    };
    const Step steps[] = {
        {"down from none", Qt::Key_Down, Qt::NoModifier, "", 0, false, {CBN_SELCHANGE}},
        {"down", Qt::Key_Down, Qt::NoModifier, "", 1, false, {CBN_SELCHANGE}},
        {"end", Qt::Key_End, Qt::NoModifier, "", 3, false, {CBN_SELCHANGE}},
        {"down at the end", Qt::Key_Down, Qt::NoModifier, "", 3, false, {}},
        {"home", Qt::Key_Home, Qt::NoModifier, "", 0, false, {CBN_SELCHANGE}},
        {"up at the top", Qt::Key_Up, Qt::NoModifier, "", 0, false, {}},
        {"a letter", Qt::Key_C, Qt::NoModifier, "c", 2, false, {CBN_SELCHANGE}},
        {"a capital", Qt::Key_B, Qt::ShiftModifier, "B", 1, false, {CBN_SELCHANGE}},
        {"alt down opens", Qt::Key_Down, Qt::AltModifier, "", 1, true, {CBN_DROPDOWN}},
        {"down in the list", Qt::Key_Down, Qt::NoModifier, "", 2, true, {CBN_SELCHANGE}},
        {"a letter in the list", Qt::Key_D, Qt::NoModifier, "d", 3, true, {CBN_SELCHANGE}},
        {"return closes", Qt::Key_Return, Qt::NoModifier, "\r", 3, false, {CBN_SELENDOK, CBN_CLOSEUP}},
        {"f4 opens", Qt::Key_F4, Qt::NoModifier, "", 3, true, {CBN_DROPDOWN}},
        {"up in the list", Qt::Key_Up, Qt::NoModifier, "", 2, true, {CBN_SELCHANGE}},
        {"escape closes", Qt::Key_Escape, Qt::NoModifier, "\x1b", 2, false, {CBN_SELENDCANCEL, CBN_CLOSEUP}},
        {"alt down again", Qt::Key_Down, Qt::AltModifier, "", 2, true, {CBN_DROPDOWN}},
        {"alt up closes", Qt::Key_Up, Qt::AltModifier, "", 2, false, {CBN_SELENDOK, CBN_CLOSEUP}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        input.key(s.key, s.mods, QString::fromLatin1(s.text));
        EXPECT_EQ(f.selected(), s.selected);
        EXPECT_EQ(f.dropped(), s.dropped);
        EXPECT_EQ(f.codes(), s.codes);
    }
    EXPECT_EQ(f.text(), "Charlie");

    // An open list keeps Return and Escape from the dialog; a closed one
    // leaves them to it.
    for (const bool open : {true, false}) {
        SendMessage(f.combo, CB_SHOWDROPDOWN, open ? 1 : 0, 0);
        for (const int key : {VK_RETURN, VK_ESCAPE}) {
            MSG msg{f.combo, WM_KEYDOWN, static_cast<WPARAM>(key), 0, 0};
            EXPECT_EQ(IsDialogMessage(f.parent.hwnd(), &msg), open ? 0 : 1) << "open " << open << ", key " << key;
        }
    }
    // The focus leaving closes an open list unchanged.
    SendMessage(f.combo, CB_SHOWDROPDOWN, 1, 0);
    f.codes();
    SetFocus(f.parent.hwnd());
    EXPECT_FALSE(f.dropped());
    EXPECT_EQ(f.codes(), (Codes{CBN_SELENDCANCEL, CBN_CLOSEUP}));
}

// The open list over its window and past its bottom edge: the window and the
// list drawn where they stand on the screen, the list above.
TEST(GuiComboBox, TheOpenListDrawsAboveItsWindow)
{
    ComboFixture f(0, 0);
    SendMessage(f.combo, CB_SETCURSEL, 1, 0);
    SetFocus(f.combo);
    testsupport::InputDriver().click(f.combo, POINT{10, 10});
    ASSERT_TRUE(f.dropped());
    const HWND list = f.list();
    ASSERT_NE(list, nullptr);
    RECT pr, lr;
    GetWindowRect(f.parent.hwnd(), &pr);
    GetWindowRect(list, &lr);
    QImage screen(std::max(pr.right, lr.right) + 10, std::max(pr.bottom, lr.bottom) + 10, QImage::Format_RGB32);
    screen.fill(QColor(0x40, 0x40, 0x40));
    {
        QPainter p(&screen);
        p.drawImage(pr.left, pr.top, testsupport::grabWindow(f.parent.hwnd()));
        p.drawImage(lr.left, lr.top, testsupport::grabWindow(list));
    }
    testsupport::expectMatchesReference(screen, "combo-box-dropped", {0, 0});
}

// On a display, with a window manager, real clicks: the list shows above a
// top-most window that stands where it drops, and takes the click there.
TEST(GuiComboBoxXvfb, RealClicksOpenTheListAboveOtherWindowsAndChoose)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    mfc::followPrimaryScreen();
    ComboFixture f;
    RECT pr;
    GetWindowRect(f.parent.hwnd(), &pr);
    GuiTestWindow cover(WS_POPUP | WS_VISIBLE, pr.left, pr.bottom, 220, 120, 0,
                        static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), WS_EX_TOPMOST);
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        QWidget* w = mfc::detail::widgetOf(cover.hwnd());
        return w && w->windowHandle() && w->windowHandle()->isExposed();
    }));
    const Clicker click = realClicks();
    ASSERT_TRUE(click(f.fieldCentre(), [&] { return f.dropped(); }));
    // The screen shows the list's pixels, not the black window under it.
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return testsupport::shownOnScreen(f.list()); }))
        << "the list is hidden on the screen";
    SendMessage(f.combo, CB_SHOWDROPDOWN, 0, 0);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !f.dropped(); }));
    f.codes();
    clicksOpenAndChoose(f, click);
}
