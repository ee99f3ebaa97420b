/*
 * Drives the body creation window mostly in its manual mode, where coordinates are typed into
 * three boxes instead of being measured. A test opens the window through the WindowTest fixture,
 * types or imports points, or loads a body, and then compares the list entries, the creator's
 * targets, the button states and the status text. Time passes through the fixture's clock, so a
 * warning's one second is checked without waiting. Layout, window dragging, a replaced text file
 * and a reference screenshot are covered at the end.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "bodies/stiffset/Stiffset.h"
#include "ui/components/bodyforge/tests/WindowFixture.h"

namespace bodyforgetest {
namespace {

using ManualWindow = WindowTest;

// Fills the boxes only; the texts are read as numbers when Add is clicked, so bad input shows up
// there and not here.
void type(BodyForgeByVisionWnd& wnd, const char* x, const char* y, const char* z)
{
    wnd.box(0)->setText(x);
    wnd.box(1)->setText(y);
    wnd.box(2)->setText(z);
}

TEST_F(ManualWindow, TypedCoordinatesAddTargets)
{
    open(false);
    EXPECT_TRUE(enabled(6));
    std::string text;
    wnd->box(0)->getText(text);
    EXPECT_EQ(text, "0.000");
    type(*wnd, "-12.5", "10", ".5");
    wnd->onAddButtonClicked();
    type(*wnd, "0", "1.2.3", "100");  // 1.2.3 reads 1.2
    // The second add goes through the window's message handling, with the button id in wParam and
    // its handle in lParam, while the first called the handler directly.
    win::SendMessage(wnd->_hWnd, win::WM_COMMAND, 6, reinterpret_cast<win::LPARAM>(wnd->button(6)->GetHandle()));
    ASSERT_EQ(wnd->creator().getNbTargets(), 2);
    const Vector& a = wnd->creator().getTargetPosition(0);
    const Vector& b = wnd->creator().getTargetPosition(1);
    EXPECT_EQ(a[0], -12.5);
    EXPECT_EQ(a[1], 10.0);
    EXPECT_EQ(a[2], 0.5);
    EXPECT_EQ(b[0], 0.0);
    EXPECT_EQ(b[1], 1.2);
    EXPECT_EQ(listEntries(), (std::vector<std::string>{"C0", "C1"}));
    EXPECT_TRUE(enabled(6));  // manual mode keeps Add enabled
    EXPECT_TRUE(enabled(7));
}

TEST_F(ManualWindow, ABadBoxWarnsForOneSecondWithTheButtonsHidden)
{
    const struct {
        const char *x, *y, *z;
        // The expected text id tells which box is wrong: 12 for X, 13 for Y, 14 for Z.
        unsigned text;
    } cases[] = {{"abc", "0", "0", 12}, {"1", "1e3", "0", 13}, {"1", "2", "12-5", 14}, {"", "0", "0", 12},
                 {"1", "-", "0", 13}, {"1", "2", "", 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The record is shared by all windows, so it is emptied to let the check for a single
        // status 0 hold for this case alone.
        calls() = Calls();
        open(false);
        type(*wnd, c.x, c.y, c.z);
        wnd->onAddButtonClicked();
        EXPECT_EQ(status(), bodyforge::text(c.text));
        EXPECT_TRUE(mainButtonsHidden());
        // 999 ms must still show the warning and the next one, making 1000, must end it, which
        // pins the duration to the millisecond.
        advance(999);
        EXPECT_TRUE(mainButtonsHidden());
        advance(1);
        EXPECT_TRUE(mainButtonsShown());
        EXPECT_EQ(status(), "");
        EXPECT_EQ(calls().statuses, (std::vector<int>{0}));
        EXPECT_EQ(wnd->creator().getNbTargets(), 0);
        wnd.reset();
    }
}

TEST_F(ManualWindow, ImportMenuOnlyOnARightClickOnTheList)
{
    std::vector<std::vector<mfc::MenuItem>> menus;
    mfc::setPopupMenuResponder([&menus](const mfc::PopupMenuRequest& r) {
        menus.push_back(r.items);
        // The result is the id of the chosen item: 1 picks the import entry of a one-item menu, 0
        // answers any other menu.
        return win::UINT(r.items.size() == 1 ? 1 : 0);
    });
    for (const bool byVision : {true, false}) {
        SCOPED_TRACE(byVision);
        menus.clear();
        calls() = Calls();
        open(byVision);
        const win::HWND list = wnd->list()->getHandle();
        // Of these three clicks, the right click on the list is the one that may open a menu, and
        // in manual mode only.
        input.click(list, win::POINT{10, 10}, Qt::RightButton);
        input.click(wnd->box(0)->getHandle(), win::POINT{5, 5}, Qt::RightButton);
        input.click(list, win::POINT{10, 10}, Qt::LeftButton);
        testsupport::settleGui();
        if (byVision) {
            EXPECT_TRUE(menus.empty());
            EXPECT_EQ(calls().imports, 0);
        } else {
            ASSERT_EQ(menus.size(), 1u);
            ASSERT_EQ(menus[0].size(), 1u);
            EXPECT_EQ(menus[0][0].id, 1u);
            EXPECT_EQ(menus[0][0].text, bodyforge::text(33));
            EXPECT_EQ(calls().imports, 1);
        }
        // Closed before the next open(), which would otherwise build the new window while the old
        // one still exists.
        wnd.reset();
    }
    open(false);
    // The second point, at distance 1 from the first, is left out and uses up no id: the third
    // point becomes C1 at index 1. The three that remain are enough to enable OK.
    wnd->onImportReflectors({v3(0, 0, 0), v3(1, 0, 0), v3(0, 50, 0), v3(50, 0, 0)});
    EXPECT_EQ(listEntries(), (std::vector<std::string>{"C0", "C1", "C2"}));
    EXPECT_EQ(wnd->creator().getTargetPosition(1)[1], 50.0);
    EXPECT_TRUE(enabled(5));
}

TEST_F(ManualWindow, LoadedBodyKeepsItsIdsAndContinuesAfterTheGreatest)
{
    open(false);
    Rb::Stiffset body;
    body.insertTarget(3, 0, 0, 0);
    body.insertTarget(7, 60, 0, 0);
    body.insertTarget(9, 0, 40, 10);
    wnd->setRB(body);
    EXPECT_EQ(listEntries(), (std::vector<std::string>{"C3", "C7", "C9"}));
    type(*wnd, "100", "100", "100");
    wnd->onAddButtonClicked();
    EXPECT_EQ(listEntries(), (std::vector<std::string>{"C3", "C7", "C9", "C10"}));
    // Maps a target id to its row in the list; an id that is not in the body gives -1.
    EXPECT_EQ(wnd->getTargetIdxInListBox(9), 2);
    EXPECT_EQ(wnd->getTargetIdxInListBox(4), -1);
    // Labels in the view.
    auto* label = wnd->_pView->entities().getEntity(10 + 10000);
    ASSERT_NE(label, nullptr);

    wnd.reset();
    open(false);
    // Loading sets the next id to one more than the greatest, and an empty body counts as 0, so
    // the first target is C1. A window without a loaded body starts at C0.
    wnd->setRB(Rb::Stiffset());
    wnd->onAddButtonClicked();
    EXPECT_EQ(listEntries(), (std::vector<std::string>{"C1"}));
}

TEST_F(ManualWindow, ControlsStandAtTheirRectanglesForTwoSizes)
{
    for (const auto& size : {std::pair<int, int>{1000, 700}, std::pair<int, int>{1600, 1100}}) {
        SCOPED_TRACE(size.first);
        open(false, size.first, size.second);
        win::RECT client;
        win::GetClientRect(wnd->_hWnd, &client);
        const int W = client.right, H = client.bottom;
        // The row of boxes has 725 fixed pixels: 85 before the X box, three boxes of 170 and two
        // gaps of 65. Half of what is left widens each gap. For a client width of 1000, d = (800 -
        // 725) / 2 = 37 in whole pixels, so Y starts at 357 and Z at 629, ending at 799.
        const int d = (W * 4 / 5 - 725) / 2;
        const int by = H * 4 / 5 - 40, bx = W * 4 / 5 + 20, bw = W / 5 - 40;
        const struct {
            const char* name;
            win::HWND hwnd;
            int x, y, w, h;
        } cases[] = {
            {"view", wnd->_pView->getHWnd(), 20, 20, W * 4 / 5 - 20, H * 4 / 5 - 70},
            {"X box", wnd->box(0)->getHandle(), 85, by, 170, 30},
            {"Y box", wnd->box(1)->getHandle(), d + 320, by, 170, 30},
            {"Z box", wnd->box(2)->getHandle(), 2 * d + 555, by, 170, 30},
            {"status text", wnd->statusText()->GetHandle(), 20, H * 4 / 5 + 10, W * 4 / 5 - 20, H / 5 - 70},
            {"list", wnd->list()->getHandle(), bx, 20, bw, H * 4 / 5 - 50},
            {"Add", wnd->button(6)->GetHandle(), bx, H * 4 / 5 + 10, bw, 30},
            {"Remove", wnd->button(7)->GetHandle(), bx, H * 4 / 5 + 45, bw, 30},
            {"Cancel", wnd->button(4)->GetHandle(), bx, H * 4 / 5 + 80, bw, 30},
            {"OK", wnd->button(5)->GetHandle(), bx, H * 4 / 5 + 115, bw, 30},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            win::RECT r;
            win::GetWindowRect(c.hwnd, &r);
            // A null source window means screen coordinates. The rectangle is passed as its two
            // corner points, hence the count of 2.
            win::MapWindowPoints(nullptr, wnd->_hWnd, reinterpret_cast<win::POINT*>(&r), 2);
            EXPECT_EQ(r.left, c.x);
            EXPECT_EQ(r.top, c.y);
            EXPECT_EQ(r.right - r.left, c.w);
            EXPECT_EQ(r.bottom - r.top, c.h);
        }
        wnd.reset();
    }
}

TEST_F(ManualWindow, CtrlShiftLeftDragOnTheClientAreaMovesTheWindow)
{
    open(false);
    win::RECT before, after;
    win::GetWindowRect(wnd->_hWnd, &before);
    // A plain drag does not move it.
    input.press(wnd->_hWnd, win::POINT{10, 10});
    input.move(wnd->_hWnd, win::POINT{40, 30});
    input.release(wnd->_hWnd, win::POINT{40, 30});
    win::GetWindowRect(wnd->_hWnd, &after);
    EXPECT_EQ(after.left, before.left);
    const auto mods = Qt::ControlModifier | Qt::ShiftModifier;
    input.press(wnd->_hWnd, win::POINT{10, 10}, Qt::LeftButton, mods);
    input.move(wnd->_hWnd, win::POINT{40, 30}, mods);
    // The window has followed the pointer by (30, 20), so the same screen position is now client
    // point (10, 10).
    input.release(wnd->_hWnd, win::POINT{10, 10}, Qt::LeftButton, mods);
    win::GetWindowRect(wnd->_hWnd, &after);
    EXPECT_EQ(after.left - before.left, 30);
    EXPECT_EQ(after.top - before.top, 20);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
}

TEST_F(ManualWindow, ATranslationWithAnotherConversionIsShownWithTheIdAppended)
{
    testsupport::TempDir root("bodyforge-texts");
    boost::filesystem::create_directories(root.path / "lang" / "EN");
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the texts are loaded.
    std::ofstream(root / "lang/EN/BodyForge_EN.txt") << "18;Too close to %s\r\n";
    useTexts(root.path.string(), "EN");
    open(false);
    wnd->onAddButtonClicked();
    // Both adds use the same untouched coordinates, so the second is refused for lying on target
    // 0. The %s cannot take a number, so the text stays as it is and the id 0 follows it.
    wnd->onAddButtonClicked();
    EXPECT_EQ(status(), "Too close to %s 0");
    useShippedTexts();
}

TEST_F(ManualWindow, Screenshot)
{
    open(false);
    wnd->onImportReflectors({v3(0, 0, 1500), v3(80, 0, 1500), v3(10, 60, 1500), v3(30, 20, 1540)});
    const QImage shot = testsupport::grabWindow(wnd->_hWnd);
    // The 3D view is drawn by Mesa: a little room for its rasteriser.
    testsupport::expectMatchesReference(shot, "manual-window", {50, 16});
    // Background and status panel in their colours.
    EXPECT_EQ(testsupport::pixelAt(shot, 10, 10) & 0xFFFFFF, 0xEAE7DFu);
    win::RECT client;
    win::GetClientRect(wnd->_hWnd, &client);
    // This point lies below the status text, whose rectangle ends about 60 pixels above the
    // bottom, so no letters can cover it. It is converted to screen coordinates and then made
    // relative to the window's corner, where the screenshot begins.
    win::POINT inPanel{30, client.bottom - 25};
    win::ClientToScreen(wnd->_hWnd, &inPanel);
    win::RECT wr;
    win::GetWindowRect(wnd->_hWnd, &wr);
    EXPECT_EQ(testsupport::pixelAt(shot, inPanel.x - wr.left, inPanel.y - wr.top) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
}  // namespace bodyforgetest
