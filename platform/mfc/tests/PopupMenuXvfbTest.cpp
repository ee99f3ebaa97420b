// Popup menus on a real display: where TrackPopupMenu's Qt menu opens, what
// covers it, and a window's right click that opens one after the window
// manager moved the window about.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <functional>
#include <string>

#include "platform/mfc/Afx.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/XDisplay.h"

namespace {

// What a menu showed on the screen while it was open.
struct MenuSeen {
    bool opened = false;
    QRect rect;          // the menu's place on the screen
    bool shown = false;  // the screen showed the menu's own pixels there
    QImage screen;       // the screen then
};

// Pixels of the screen that differ from the menu's own at its place.
int differingPixels(const QImage& screen, const QImage& menu)
{
    if (screen.size() != menu.size()) return screen.width() * screen.height() + 1;
    int n = 0;
    for (int y = 0; y < menu.height(); ++y)
        for (int x = 0; x < menu.width(); ++x) n += screen.pixel(x, y) != menu.pixel(x, y);
    return n;
}

// Opens a menu of a few items (the last one "Shut down") at the cursor for
// the window, as the program's tray menu opens; while it is open, looks at
// it on the screen until the screen shows it whole (at most 5 s), then
// dismisses it. Runs on the GUI thread.
MenuSeen openMenuAtCursor(HWND owner)
{
    MenuSeen seen;
    const HMENU menu = CreatePopupMenu();
    UINT id = 100;
    for (const char* item : {"Show the status", "Probe detection", "Calibration", "Databases", "Settings", "About",
                             "Shut down"})
        AppendMenu(menu, MF_STRING, ++id, item);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!popup) {
            if (std::chrono::steady_clock::now() > deadline) look.stop();
            return;
        }
        seen.opened = true;
        seen.rect = popup->geometry();
        const QImage own = popup->grab().toImage().convertToFormat(QImage::Format_RGB32);
        seen.screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage there = seen.screen.copy(seen.rect);
        seen.shown = popup->windowHandle() && popup->windowHandle()->isExposed() &&
                     differingPixels(there, own) <= own.width() * own.height() / 100;
        if (seen.shown || std::chrono::steady_clock::now() > deadline) {
            look.stop();
            popup->close();
        }
    });
    look.start();
    POINT cursor{};
    GetCursorPos(&cursor);
    SetForegroundWindow(owner);
    TrackPopupMenu(menu, 0, cursor.x, cursor.y, 0, owner, nullptr);
    DestroyMenu(menu);
    return seen;
}

// A window like the program's status window: top-most, with a caption, a
// close box and a sizing border, 500 x 300 in the bottom-right corner of the
// work area; its right button opens the menu.
class StatusLikeWindow {
public:
    StatusLikeWindow()
    {
        // The work area of this display.
        mfc::followPrimaryScreen();
        RECT work;
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        _window.reset(new GuiTestWindow(
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, work.right - 500, work.bottom - 330, 500,
            300, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), WS_EX_TOPMOST, nullptr,
            [this](HWND hwnd, UINT message, WPARAM, LPARAM, LRESULT* result) {
                if (message != WM_RBUTTONDOWN) return false;
                ++rightClicks;
                last = openMenuAtCursor(hwnd);
                *result = 0;
                return true;
            }));
    }
    HWND hwnd() const { return _window->hwnd(); }
    QWidget* widget() const { return mfc::detail::widgetOf(hwnd()); }
    int rightClicks = 0;
    MenuSeen last;

private:
    std::unique_ptr<GuiTestWindow> _window;
};

bool menuOwnerExposed(QWidget* widget)
{
    return win::pumpMessagesUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); },
                                  std::chrono::seconds(10));
}

// A real right click at the point; true once the window's handler has run
// (the menu came and went) or 10 s passed.
bool rightClickAt(StatusLikeWindow& window, QPoint at)
{
    const int before = window.rightClicks;
    window.last = MenuSeen{};
    if (!testsupport::realClick(at.x(), at.y(), 3)) return false;
    return win::pumpMessagesUntil([&] { return window.rightClicks > before; }, std::chrono::seconds(10));
}

}  // namespace

// Without a window manager (as the tests run in CI): the menu that a right
// click in the bottom-right corner of a top-most window opens lies on the
// work area and over that window, its last item included.
TEST(PopupMenuXvfb, TheMenuOpensOnTheWorkAreaAboveTheWindowThatOpenedIt)
{
    if (testsupport::windowManagerRunning()) GTEST_SKIP() << "a window manager runs on this display";
    StatusLikeWindow window;
    ASSERT_TRUE(menuOwnerExposed(window.widget()));
    RECT r;
    GetWindowRect(window.hwnd(), &r);
    const QPoint corner(r.right - 30, r.bottom - 30);
    ASSERT_TRUE(rightClickAt(window, corner));
    const MenuSeen& seen = window.last;
    ASSERT_TRUE(seen.opened);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(work.contains(seen.rect)) << "menu at " << seen.rect.x() << ", " << seen.rect.y() << " "
                                          << seen.rect.width() << " x " << seen.rect.height();
    EXPECT_TRUE(seen.shown) << "the menu is covered: " << testsupport::saveScreenshot(seen.screen, "covered");
}

// With a window manager: the program's window shows, hides and comes back
// top-most (as the status window does when the server goes and comes
// back), the window manager moves it away and back; each time a right click
// on it opens the menu, and its close box answers.
TEST(PopupMenuXvfb, ARightClickOpensTheMenuAfterEveryMoveAwayAndBack)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    StatusLikeWindow window;
    ASSERT_TRUE(menuOwnerExposed(window.widget()));
    const QPoint home = window.widget()->geometry().topLeft();
    const std::string id = std::to_string(window.widget()->winId());
    const auto moveTo = [&](QPoint to) {
        return testsupport::xdotool({"windowmove", id, std::to_string(to.x()), std::to_string(to.y())}) &&
               win::pumpMessagesUntil(
                   [&] {
                       RECT r;
                       GetWindowRect(window.hwnd(), &r);
                       return window.widget()->geometry().topLeft() == to && r.left == to.x() && r.top == to.y();
                   },
                   std::chrono::seconds(10));
    };
    constexpr int kCycles = 30;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // The status window's announcements: hidden, restored, top-most.
        if (cycle % 3 == 1) {
            ShowWindow(window.hwnd(), SW_HIDE);
            testsupport::settleGui();
        }
        ShowWindow(window.hwnd(), SW_RESTORE);
        SetWindowPos(window.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ASSERT_TRUE(menuOwnerExposed(window.widget()));
        ASSERT_TRUE(moveTo(QPoint(100 + 7 * cycle, 80 + 5 * cycle))) << "moved away";
        ASSERT_TRUE(moveTo(home)) << "moved back";
        ASSERT_TRUE(rightClickAt(window, home + QPoint(250, 160))) << "the right click was lost";
        EXPECT_TRUE(window.last.opened) << "the menu did not open";
    }
    // The close box, at the caption's right end.
    RECT r;
    GetWindowRect(window.hwnd(), &r);
    ASSERT_TRUE(testsupport::realClick(r.right - 20, r.top + 8 + 11));
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return !IsWindow(window.hwnd()); }, std::chrono::seconds(10)))
        << "the close box did nothing";
}
