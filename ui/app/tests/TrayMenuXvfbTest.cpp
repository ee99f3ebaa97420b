// The tray menu on a real display with a window manager, against the real
// server: killed and started again, the status window moved away and back by
// the window manager, the menu opened by a right click on the window and
// closed, cycle after cycle.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <string>

#include "testing/TestSupport.h"
#include "testing/XDisplay.h"
#include "testing/simdefault/SimulatedServer.h"
#include "ui/app/MainWindow.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

int linesWith(const testsupport::LogCapture& log, const std::string& piece)
{
    int n = 0;
    for (const auto& e : log.snapshot()) n += e.second.find(piece) != std::string::npos;
    return n;
}

// Watches for the program's popup menu while it lives: each one that opens
// is counted and closed again (as a click beside it would).
class MenuCloser {
public:
    MenuCloser()
    {
        _timer.setInterval(20);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            ++opened;
            menu->close();
        });
        _timer.start();
    }
    int opened = 0;

private:
    QTimer _timer;
};

}  // namespace

TEST(KorvoTrayMenuXvfb, TheMenuOpensEveryTimeAfterServerRestartsAndWindowMoves)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    mfc::followPrimaryScreen();
    simdefault::SimulatedServer sim({BREVD_PROGRAM, SIM_SERVER_TREE_PROGRAM, TRACKER_SIM_SCENARIO, TRACKER_SIM_DIR});
    ASSERT_TRUE(sim.start());
    korvotest::KorvoHarness h(sim.dataHome(), sim.root());
    testsupport::LogCapture log("Trovix");
    ASSERT_TRUE(h.start());
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return linesWith(log, "identification accepted by the server") == 1; },
                                       std::chrono::seconds(60)));
    const auto main = theApp._pMainWindow;
    ASSERT_TRUE(main);
    const win::HWND hwnd = main->m_hWnd;
    const win::HWND tray = main->getTrayReceiver()->m_hWnd;
    QWidget* widget = mfc::detail::widgetOf(hwnd);
    ASSERT_TRUE(widget);
    const auto onScreen = [&] {
        return win::pumpMessagesUntil(
            [&] {
                return win::IsWindowVisible(hwnd) && widget->windowHandle() && widget->windowHandle()->isExposed();
            },
            std::chrono::seconds(10));
    };
    // Shown as the menu's first command shows it (no timer hides it then).
    const auto showIt = [&] {
        if (!win::IsWindowVisible(hwnd)) win::SendMessage(tray, WM_COMMAND, 1, 0);
        return onScreen();
    };
    ASSERT_TRUE(showIt());
    const QPoint home = widget->geometry().topLeft();
    // The window's X window (its widget's own id may be one Qt made
    // before).
    const auto moveTo = [&](QPoint to) {
        return widget->windowHandle() &&
               testsupport::xdotool({"windowmove", std::to_string(widget->windowHandle()->winId()),
                                     std::to_string(to.x()), std::to_string(to.y())}) &&
               win::pumpMessagesUntil(
                   [&] {
                       const win::RECT r = korvotest::windowRectOf(hwnd);
                       return r.left == to.x() && r.top == to.y();
                   },
                   std::chrono::seconds(10));
    };
    MenuCloser menus;
    constexpr int kCycles = 30;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // The server killed and started again: the program loses it and
        // connects again meanwhile.
        ::kill(sim.server->pid(), SIGKILL);
        ASSERT_NE(sim.server->waitExit(std::chrono::milliseconds(20000)), -1000);
        ASSERT_TRUE(sim.start());
        ASSERT_TRUE(showIt());
        ASSERT_TRUE(moveTo(home - QPoint(300 + 5 * cycle, 200 + 3 * cycle))) << "moved away";
        ASSERT_TRUE(moveTo(home)) << "moved back";
        // A right click on the window opens the menu. Its own hide timer
        // may have put the window in the tray meanwhile: shown again, the
        // click is made again.
        const int before = menus.opened;
        for (int attempt = 0; attempt < 3 && menus.opened == before; ++attempt) {
            ASSERT_TRUE(showIt());
            const win::RECT r = korvotest::windowRectOf(hwnd);
            ASSERT_TRUE(testsupport::realClick((r.left + r.right) / 2, (r.top + r.bottom) / 2, 3));
            const bool opened =
                win::pumpMessagesUntil([&] { return menus.opened > before; }, std::chrono::seconds(5));
            if (!opened) {
                ASSERT_FALSE(win::IsWindowVisible(hwnd)) << "a right click on the shown window did nothing";
            }
        }
        EXPECT_GT(menus.opened, before) << "the menu did not open";
    }
    // The window's place is the one the window manager left it at.
    const win::RECT r = korvotest::windowRectOf(hwnd);
    EXPECT_EQ(QPoint(r.left, r.top), home);
    EXPECT_TRUE(win::pumpMessagesUntil(
        [&] { return linesWith(log, "identification accepted by the server") >= 2; }, std::chrono::seconds(60)))
        << "the program found the server again";
}
