// Windows resized on a real display with a window manager: by the window
// manager (its own resize, as by a key or a modifier drag) and by the
// window's sizing border, dragged with the real mouse.
#include <gtest/gtest.h>

#include <QScreen>
#include <QWindow>

#include <chrono>
#include <string>

#include "platform/mfc/Afx.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "testing/XDisplay.h"

namespace {

bool windowExposed(QWidget* widget)
{
    return win::pumpMessagesUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); },
                                  std::chrono::seconds(10));
}

QImage screenPixelsAt(const QRect& r)
{
    testsupport::settleGui();
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage().convertToFormat(
        QImage::Format_RGB32);
}

}  // namespace

namespace {

RECT frameRectOf(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    return r;
}

// Whether the screen shows the window's client area all white (its brush),
// as wide and high as its widget leaves it inside the frame.
bool paintsItsWholeClientArea(HWND hwnd, std::string* why)
{
    QWidget* widget = mfc::detail::widgetOf(hwnd);
    const RECT r = frameRectOf(hwnd);
    if (widget->geometry() != QRect(r.left, r.top, r.right - r.left, r.bottom - r.top)) {
        *why = "the window's rectangle is not its widget's";
        return false;
    }
    RECT client;
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const QImage shown = screenPixelsAt(QRect(origin.x, origin.y, client.right, client.bottom));
    int unpainted = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) unpainted += (shown.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    if (unpainted > 0) {
        *why = std::to_string(unpainted) + " pixels of the client area are not painted: " +
               testsupport::saveScreenshot(screenPixelsAt(widget->geometry()), "unpainted");
        return false;
    }
    return true;
}

std::string sizeOf(RECT r)
{
    return std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top);
}

}  // namespace

// The window manager resizes two windows: the one without a sizing border
// keeps its size (the window system knows that it cannot be resized); the
// one with a sizing border takes the new size, hears WM_SIZE and paints its
// whole client area at it. A drag on its own sizing border resizes it too,
// as cleanly.
TEST(WindowResizeXvfb, AFixedWindowRefusesANewSizeAndASizableOnePaintsItsWholeClientArea)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    GuiTestWindow fixed(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 300, 200, 0,
                        static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    GuiTestWindow sizable(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, 600, 100, 300, 200, 0,
                          static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    QWidget* f = mfc::detail::widgetOf(fixed.hwnd());
    QWidget* s = mfc::detail::widgetOf(sizable.hwnd());
    ASSERT_TRUE(windowExposed(f));
    ASSERT_TRUE(windowExposed(s));
    for (QWidget* w : {f, s})
        ASSERT_TRUE(testsupport::xdotool({"windowsize", std::to_string(w->winId()), "420", "300"}));
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return sizeOf(frameRectOf(sizable.hwnd())) == "420 x 300"; },
                                       std::chrono::seconds(10)))
        << sizeOf(frameRectOf(sizable.hwnd()));
    std::string why;
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return paintsItsWholeClientArea(sizable.hwnd(), &why); },
                                       std::chrono::seconds(5)))
        << why;
    EXPECT_GT(sizable.count(WM_SIZE), 0u);
    // The window system's own answer: the fixed window kept its size.
    std::string geometry;
    ASSERT_TRUE(testsupport::xdotool({"getwindowgeometry", std::to_string(f->winId())}, &geometry));
    EXPECT_NE(geometry.find("Geometry: 300x200"), std::string::npos) << geometry;
    EXPECT_EQ(sizeOf(frameRectOf(fixed.hwnd())), "300 x 200");
    EXPECT_TRUE(paintsItsWholeClientArea(fixed.hwnd(), &why)) << why;

    // Its bottom-right corner dragged 60 x 40 pixels further with the real
    // mouse, a step at a time.
    const RECT before = frameRectOf(sizable.hwnd());
    ASSERT_TRUE(testsupport::xdotool(
        {"mousemove", std::to_string(before.right - 3), std::to_string(before.bottom - 3), "mousedown", "1"}));
    ASSERT_TRUE(win::pumpMessagesUntil(
        [&] {
            std::lock_guard<std::recursive_mutex> lock(mfc::detail::guiMutex());
            return mfc::detail::input().moving == sizable.hwnd();
        },
        std::chrono::seconds(5)))
        << "the press on the sizing border";
    for (int step = 1; step <= 4; ++step) {
        ASSERT_TRUE(testsupport::xdotool({"mousemove", std::to_string(before.right - 3 + 15 * step),
                                          std::to_string(before.bottom - 3 + 10 * step)}));
        win::pumpMessagesUntil([&] { return frameRectOf(sizable.hwnd()).right == before.right + 15 * step; },
                               std::chrono::seconds(5));
    }
    ASSERT_TRUE(testsupport::xdotool({"mouseup", "1"}));
    EXPECT_EQ(sizeOf(frameRectOf(sizable.hwnd())), "480 x 340");
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return paintsItsWholeClientArea(sizable.hwnd(), &why); },
                                       std::chrono::seconds(5)))
        << why;
}
