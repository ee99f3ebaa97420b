#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include <functional>
#include <string>

#include "platform/mfc/Afx.h"
#include "platform/mfc/tests/GuiWindowFixture.h"
#include "platform/win/Desktop.h"
#include "testing/InputDriver.h"
#include "testing/XDisplay.h"

namespace {

// A desktop of 1920 x 1080 with a task bar of 40 pixels at the bottom.
class WorkArea {
public:
    WorkArea()
    {
        win::setDesktopMetricsProvider([] {
            win::DesktopMetrics m;
            m.screenWidth = 1920;
            m.screenHeight = 1080;
            m.workArea = win::DesktopRect{0, 0, 1920, 1040};
            return m;
        });
    }
    ~WorkArea() { win::setDesktopMetricsProvider({}); }
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;
};

RECT rectOf(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    return r;
}

}  // namespace

// A window with a caption shows with its caption on the work area: a place
// off it (as a bad stored one) is pulled in as far as the window fits; a
// caption on it, or a window without one, stays where it was put.
TEST(GuiWindowPlacement, ACaptionOffTheWorkAreaIsPulledInWhenTheWindowShows)
{
    WorkArea desktop;
    struct Case {
        const char* name;
        DWORD style;
        int x, y, width, height;
        LONG left, top;
    };
    const Case cases[] = {
        {"above and left of the screen", WS_POPUP | WS_CAPTION | WS_SYSMENU, -3, -26, 300, 200, 0, 0},
        {"past the right edge", WS_POPUP | WS_CAPTION, 1800, 100, 300, 200, 1620, 100},
        {"under the task bar", WS_OVERLAPPED, 100, 1030, 300, 200, 100, 840},
        {"far away", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 5000, -4000, 300, 200, 1620, 0},
        {"on the work area", WS_POPUP | WS_CAPTION, 50, 60, 300, 200, 50, 60},
        {"its body below the work area", WS_POPUP | WS_CAPTION, 50, 1000, 300, 200, 50, 1000},
        {"no caption", WS_POPUP | WS_BORDER, -3, -26, 300, 200, -3, -26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuiTestWindow w(c.style, c.x, c.y, c.width, c.height);
        EXPECT_EQ(rectOf(w.hwnd()).left, c.x) << "a hidden window stays where it was put";
        ShowWindow(w.hwnd(), SW_SHOW);
        const RECT r = rectOf(w.hwnd());
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
    }
}

namespace {

constexpr UINT kPlacedDialog = 9301, kCentredDialog = 9302, kWideDialog = 9303;

void registerPlacementTemplates()
{
    afx::DialogTemplate t;
    t.caption = "Placed";
    t.rect = RECT{0, 0, 100, 60};
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    afx::registerDialogTemplate(kPlacedDialog, t);
    t.style |= DS_CENTER;
    afx::registerDialogTemplate(kCentredDialog, t);
    t.style = WS_POPUP | WS_CAPTION;
    t.rect = RECT{1200, 20, 1200 + 600, 20 + 60};
    afx::registerDialogTemplate(kWideDialog, t);
}

}  // namespace

// A dialog stands where its template says in its owner's client area (on
// the screen without an owner), centred with DS_CENTER, and moved onto the
// work area as far as it fits: never with its caption above the screen.
TEST(GuiWindowPlacement, ADialogStandsInItsOwnersClientAreaOnTheWorkArea)
{
    WorkArea desktop;
    registerPlacementTemplates();
    GuiTestWindow owner(WS_OVERLAPPED | WS_VISIBLE, 200, 150, 400, 300);
    POINT ownerClient{0, 0};
    ClientToScreen(owner.hwnd(), &ownerClient);
    // Template (0, 0) and 100 x 60 units: a client of 150 x 98 pixels in a
    // frame of 3 (caption 23).
    constexpr LONG width = 150 + 6, height = 98 + 6 + 23;
    struct Case {
        const char* name;
        UINT id;
        HWND owner;
        LONG left, top, width;
    };
    const Case cases[] = {
        {"no owner", kPlacedDialog, nullptr, 0, 0, width},
        {"in the owner", kPlacedDialog, owner.hwnd(), ownerClient.x - 3, ownerClient.y - 26, width},
        {"centred", kCentredDialog, owner.hwnd(), (1920 - width) / 2, (1040 - height) / 2, width},
        {"past the right edge", kWideDialog, nullptr, 1920 - 900 - 6, 33 - 26, 900 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        afx::CDialog dialog(c.id);
        ASSERT_TRUE(dialog.Create(c.id, c.owner ? afx::CWnd::FromHandle(c.owner) : nullptr));
        const RECT r = rectOf(dialog.GetSafeHwnd());
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, c.width);
        dialog.DestroyWindow();
    }
}

// The caption of a window with a system menu has a close box: the left
// button pressed and released on it asks the window to close (SC_CLOSE, then
// WM_CLOSE); released elsewhere, nothing. A caption without a system menu
// has none.
TEST(GuiWindowPlacement, TheCloseBoxOfACaptionWithASystemMenuClosesTheWindow)
{
    testsupport::InputDriver input;
    GuiTestWindow plain(WS_POPUP | WS_CAPTION | WS_VISIBLE, 300, 100, 200, 120);
    RECT r = rectOf(plain.hwnd());
    const POINT box{r.right - 3 - 12, r.top + 3 + 11};
    EXPECT_EQ(SendMessage(plain.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(box.x, box.y)), HTCAPTION);

    auto* closing = new GuiTestWindow(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 50, 100, 200, 120);
    const HWND hwnd = closing->hwnd();
    r = rectOf(hwnd);
    const POINT closeBox{r.right - 3 - 12, r.top + 3 + 11};
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(closeBox.x, closeBox.y)), HTCLOSE);
    EXPECT_EQ(SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(closeBox.x - 30, closeBox.y)), HTCAPTION);
    // The cross: dark pixels at the box's centre, the caption's colour beside it.
    const QImage shot = testsupport::grabWindow(hwnd);
    const QRgb centre = shot.pixel(closeBox.x - r.left, closeBox.y - r.top);
    EXPECT_LT(qGray(centre), 80);
    const auto local = [hwnd](POINT screen) {
        ScreenToClient(hwnd, &screen);
        return screen;
    };
    closing->clear();
    input.press(hwnd, local(closeBox));
    input.release(hwnd, local(POINT{closeBox.x - 60, closeBox.y}));
    EXPECT_EQ(closing->count(WM_CLOSE), 0u) << "released beside the box";
    input.click(hwnd, local(closeBox));
    ASSERT_FALSE(IsWindow(hwnd));
    bool sysCommand = false;
    for (const MSG& m : closing->messages) sysCommand = sysCommand || (m.message == WM_SYSCOMMAND && m.wParam == SC_CLOSE);
    EXPECT_TRUE(sysCommand);
    EXPECT_EQ(closing->count(WM_CLOSE), 1u);
    delete closing;
}

// A top-most window stays above the others from its creation on; a window
// shows above its owner (the window system keeps it there).
TEST(GuiWindowPlacement, TopMostAndOwnedWindowsAskTheWindowSystemToStayAbove)
{
    GuiTestWindow owner(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200);
    GuiTestWindow topMost(WS_POPUP | WS_CAPTION, 10, 10, 100, 80, 0, colorBrush(COLOR_WINDOW), WS_EX_TOPMOST);
    GuiTestWindow owned(WS_POPUP | WS_CAPTION, 20, 20, 100, 80, 0, colorBrush(COLOR_WINDOW), 0, owner.hwnd());
    GuiTestWindow ownedByHidden(WS_POPUP | WS_CAPTION, 30, 30, 100, 80, 0, colorBrush(COLOR_WINDOW), 0,
                                topMost.hwnd());
    EXPECT_TRUE(mfc::detail::widgetOf(topMost.hwnd())->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(mfc::detail::widgetOf(owned.hwnd())->windowFlags() & Qt::WindowStaysOnTopHint);
    ShowWindow(owned.hwnd(), SW_SHOW);
    ShowWindow(ownedByHidden.hwnd(), SW_SHOW);
    const QWindow* ownedWindow = mfc::detail::widgetOf(owned.hwnd())->windowHandle();
    ASSERT_NE(ownedWindow, nullptr);
    EXPECT_EQ(ownedWindow->transientParent(), mfc::detail::widgetOf(owner.hwnd())->windowHandle());
    EXPECT_EQ(mfc::detail::widgetOf(ownedByHidden.hwnd())->windowHandle()->transientParent(), nullptr)
        << "an owner that never showed";
}

namespace {

// A window with a button-like child at (40, 30) of its client area, moved by
// `move` to `to` behind the back of the GUI layer, as a window manager does;
// then `click` clicks the child where it is on the screen.
using Mover = std::function<bool(HWND window, POINT to)>;
using ScreenClick = std::function<bool(POINT screen, const std::function<bool()>& done)>;

void clicksFollowTheMovedWindow(const Mover& move, const ScreenClick& click)
{
    GuiTestWindow window(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 100, 100, 240, 160);
    GuiTestWindow child(WS_CHILD | WS_VISIBLE, 40, 30, 60, 40, 0, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0,
                        window.hwnd());
    testsupport::settleGui();
    ASSERT_TRUE(move(window.hwnd(), POINT{400, 300}));
    QWidget* widget = mfc::detail::widgetOf(window.hwnd());
    const QPoint where = widget->geometry().topLeft();
    EXPECT_GT(where.x(), 300) << "the window moved on the screen";
    const RECT r = rectOf(window.hwnd());
    EXPECT_EQ(r.left, where.x());
    EXPECT_EQ(r.top, where.y());
    EXPECT_EQ(r.right - r.left, 240);
    bool moved = false;
    for (const MSG& m : window.messages) moved = moved || m.message == WM_MOVE;
    EXPECT_TRUE(moved) << "WM_MOVE";
    child.clear();
    // The child's client point (10, 8), where it is on the screen.
    QWidget* childWidget = mfc::detail::widgetOf(child.hwnd());
    const QPoint screen = childWidget->mapToGlobal(QPoint(10, 8));
    click(POINT{screen.x(), screen.y()}, [&] { return child.count(WM_LBUTTONUP) > 0; });
    ASSERT_EQ(child.count(WM_LBUTTONDOWN), 1u) << "the click missed the child";
    for (const MSG& m : child.messages)
        if (m.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(m.lParam), 10);
            EXPECT_EQ(GET_Y_LPARAM(m.lParam), 8);
        }
}

}  // namespace

// Offscreen: the platform moves the window (as a window manager would), the
// click comes at the child's true place.
TEST(GuiWindowMoves, ClicksFollowAWindowTheWindowSystemMoved)
{
    const Mover platformMove = [](HWND hwnd, POINT to) {
        QWidget* widget = mfc::detail::widgetOf(hwnd);
        if (!widget || !widget->windowHandle()) return false;
        widget->windowHandle()->setPosition(to.x, to.y);
        return win::pumpMessagesUntil([&] { return widget->geometry().topLeft() == QPoint(to.x, to.y); });
    };
    const ScreenClick qtClick = [](POINT screen, const std::function<bool()>& done) {
        const QPoint global(screen.x, screen.y);
        QWidget* target = QApplication::widgetAt(global);
        if (!target) return false;
        const QPoint local = target->mapFromGlobal(global);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), QPointF(global), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
        testsupport::settleGui();
        return done();
    };
    clicksFollowTheMovedWindow(platformMove, qtClick);
}

// On a display with a window manager: the window manager moves the window,
// real clicks land on the child.
TEST(GuiWindowMovesXvfb, ClicksFollowAWindowTheWindowManagerMoved)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    // The window manager moves the window, asked from outside the program
    // (as its own moves are, by the mouse or the keyboard).
    const Mover managerMove = [](HWND hwnd, POINT to) {
        QWidget* widget = mfc::detail::widgetOf(hwnd);
        if (!win::pumpMessagesUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }))
            return false;
        if (!testsupport::xdotool({"windowmove", std::to_string(widget->winId()), std::to_string(to.x),
                                   std::to_string(to.y)}))
            return false;
        return win::pumpMessagesUntil([&] { return widget->geometry().topLeft() == QPoint(to.x, to.y); });
    };
    const ScreenClick realClick = [](POINT screen, const std::function<bool()>& done) {
        return testsupport::realClick(screen.x, screen.y) && win::pumpMessagesUntil(done);
    };
    clicksFollowTheMovedWindow(managerMove, realClick);
}

namespace {

// The Show and Hide events a top-level window's widget gets: each is a map
// or an unmap on a real display.
class NativeShows : public QObject {
public:
    explicit NativeShows(HWND hwnd) : _widget(mfc::detail::widgetOf(hwnd)) { _widget->installEventFilter(this); }
    ~NativeShows() override { _widget->removeEventFilter(this); }
    NativeShows(const NativeShows&) = delete;
    NativeShows& operator=(const NativeShows&) = delete;
    std::string seen() const { return _seen; }
    void clear() { _seen.clear(); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show) _seen += "S";
        if (e->type() == QEvent::Hide) _seen += "H";
        return false;
    }

private:
    QWidget* _widget;
    std::string _seen;
};

}  // namespace

// The window system sees a top-level window in the state it has when the
// program lets the event loop run: shown, made top-most and hidden, then
// shown again at once (the status window's start) maps it once; making a
// shown window top-most or not neither hides nor shows it.
TEST(GuiWindowPlacement, TheWindowSystemSeesEachShowOnceAndNoneForTheTopMostFlag)
{
    GuiTestWindow window(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 150);
    NativeShows shows(window.hwnd());
    SetWindowPos(window.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    ShowWindow(window.hwnd(), SW_SHOW);
    testsupport::settleGui();
    QWidget* widget = mfc::detail::widgetOf(window.hwnd());
    EXPECT_EQ(shows.seen(), "S");
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->windowFlags() & Qt::WindowStaysOnTopHint);

    shows.clear();
    SetWindowPos(window.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window.hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(window.hwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    testsupport::settleGui();
    EXPECT_EQ(shows.seen(), "");
    EXPECT_TRUE(widget->isVisible());
    EXPECT_FALSE(widget->windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(widget->windowHandle(), nullptr);
    EXPECT_FALSE(widget->windowHandle()->flags() & Qt::WindowStaysOnTopHint) << "the window system is told";

    // Hidden and shown in one go: nothing to do; shown and hidden: never
    // mapped.
    ShowWindow(window.hwnd(), SW_HIDE);
    ShowWindow(window.hwnd(), SW_SHOW);
    testsupport::settleGui();
    EXPECT_EQ(shows.seen(), "");
    GuiTestWindow later(WS_POPUP | WS_CAPTION, 100, 100, 200, 150);
    NativeShows laterShows(later.hwnd());
    ShowWindow(later.hwnd(), SW_SHOW);
    ShowWindow(later.hwnd(), SW_HIDE);
    testsupport::settleGui();
    EXPECT_EQ(laterShows.seen(), "");
    EXPECT_FALSE(mfc::detail::widgetOf(later.hwnd())->isVisible());
    EXPECT_FALSE(IsWindowVisible(later.hwnd()));
}

// On a display with a window manager: each way the program activates a
// window brings it to the front on the screen, also when the window was the
// active one already and another window came over it behind the GUI layer's
// back (the window manager raised that one).
TEST(GuiWindowXvfb, TheProgramsActivationsBringTheWindowToTheFront)
{
    testsupport::WindowManagerSession wm;
    ASSERT_TRUE(wm.running()) << wm.error();
    GuiTestWindow window(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 300, 200, 320, 220, 0,
                         static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    GuiTestWindow cover(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 340, 240, 320, 220, 0,
                        static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    GuiTestWindow child(WS_CHILD | WS_VISIBLE, 10, 10, 80, 30, 0, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)), 0,
                        window.hwnd());
    const auto front = [](HWND hwnd) {
        return win::pumpMessagesUntil([&] { return testsupport::shownOnScreen(hwnd); }, std::chrono::seconds(10));
    };
    ASSERT_TRUE(front(cover.hwnd()));
    struct Case {
        const char* name;
        std::function<void(HWND)> activate;
    };
    const Case cases[] = {
        {"SetActiveWindow", [](HWND h) { SetActiveWindow(h); }},
        {"SetActiveWindow again", [](HWND h) { SetActiveWindow(h); }},
        {"SetForegroundWindow", [](HWND h) { SetForegroundWindow(h); }},
        {"BringWindowToTop", [](HWND h) { BringWindowToTop(h); }},
        {"SW_SHOW of the shown window", [](HWND h) { ShowWindow(h, SW_SHOW); }},
        {"SW_SHOWNORMAL of the shown window", [](HWND h) { ShowWindow(h, SW_SHOWNORMAL); }},
        {"SetFocus on its child", [&](HWND) { SetFocus(child.hwnd()); }},
    };
    const std::string coverId = std::to_string(mfc::detail::widgetOf(cover.hwnd())->windowHandle()->winId());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window manager brings the other window forward, as a click
        // on it or another program would.
        ASSERT_TRUE(testsupport::xdotool({"windowactivate", coverId}));
        ASSERT_TRUE(front(cover.hwnd()));
        c.activate(window.hwnd());
        EXPECT_TRUE(front(window.hwnd())) << testsupport::saveScreenshot(
            QGuiApplication::primaryScreen()->grabWindow(0).toImage(), c.name);
    }
}
