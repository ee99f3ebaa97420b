// The status window resized by the window manager on a real display: it
// keeps its 500 : 300 ratio and its smallest size, and the window system
// shows it at the size it took, close box included.
#include <gtest/gtest.h>

#include <QWindow>

#include <chrono>
#include <string>

#include "testing/XDisplay.h"
#include "ui/app/MainWindow.h"
#include "ui/app/tests/KorvoHarness.h"

TEST(MainWindowResizeXvfb, TheWindowManagersSizesKeepTheRatioAndTheSmallestSize)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    mfc::followPrimaryScreen();
    korvotest::KorvoHarness h;
    h.writeConnection(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(h.start());
    theApp.client()->clearCB();
    theApp.client()->stop();
    const auto main = theApp._pMainWindow;
    ASSERT_TRUE(main);
    QWidget* widget = mfc::detail::widgetOf(main->m_hWnd);
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); },
                                       std::chrono::seconds(10)));
    struct Case {
        int width, height;  // asked by the window manager
        int takenWidth, takenHeight;
    };
    // The bottom-right corner's rule: right = left + height * 500 / 300.
    for (const Case& c : {Case{600, 400, 666, 400}, Case{200, 100, 250, 150}, Case{500, 300, 500, 300}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ASSERT_TRUE(testsupport::xdotool({"windowsize", std::to_string(widget->windowHandle()->winId()),
                                          std::to_string(c.width), std::to_string(c.height)}));
        const auto taken = [&] {
            const win::RECT r = korvotest::windowRectOf(main->m_hWnd);
            return r.right - r.left == c.takenWidth && r.bottom - r.top == c.takenHeight &&
                   widget->size() == QSize(c.takenWidth, c.takenHeight);
        };
        EXPECT_TRUE(win::pumpMessagesUntil(taken, std::chrono::seconds(10)))
            << widget->width() << " x " << widget->height();
        std::string geometry;
        ASSERT_TRUE(testsupport::xdotool({"getwindowgeometry", std::to_string(widget->windowHandle()->winId())},
                                         &geometry));
        EXPECT_NE(geometry.find("Geometry: " + std::to_string(c.takenWidth) + "x" + std::to_string(c.takenHeight)),
                  std::string::npos)
            << geometry;
        // The close box at the caption's right end, where the window is.
        const win::RECT r = korvotest::windowRectOf(main->m_hWnd);
        EXPECT_EQ(win::SendMessage(main->m_hWnd, WM_NCHITTEST, 0, MAKELPARAM(r.right - 20, r.top + 19)), HTCLOSE);
    }
    win::setDesktopMetricsProvider({});
}
