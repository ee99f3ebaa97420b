// The main window, its panels and tray icon, the connection callback and the
// server launch, in-process on the test's GUI thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>

#include <boost/filesystem.hpp>
#include <cmath>
#include <fstream>
#include <memory>

#include "platform/mfc/Gui.h"
#include "platform/mfc/ShlObj.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Desktop.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
#include "testing/OpenRecorder.h"
#include "platform/mfc/detail/MfcQt.h"
#include "ui/app/AboutDlg.h"
#include "ui/app/DlgRBDBEdit.h"
#include "ui/app/DlgSelectRef.h"
#include "ui/app/DlgTipDBEdit.h"
#include "ui/app/KorvoError.h"
#include "ui/app/SettingsSheet.h"
#include "ui/app/KorvoGlobals.h"
#include "ui/app/MainWindow.h"
#include "ui/app/OSPOwadClientCB.h"
#include "ui/app/Panel.h"
#include "ui/app/SystemTrayNotificationReceiver.h"
#include "ui/app/tests/KorvoHarness.h"

namespace {

using korvotest::KorvoHarness;
using testsupport::pixelAt;

// The work area of the references: 1920 x 1080 less a 40-pixel task bar.
void installFixedWorkArea()
{
    // The start position is derived from the work area, so a fixed one gives fixed rectangles
    // whatever screen the test runs on. A 500 x 300 window ends at 1920 on the right and 30 pixels
    // above 1040, which gives (1420, 710)-(1920, 1010).
    win::setDesktopMetricsProvider([] {
        win::DesktopMetrics m;
        m.screenWidth = 1920;
        m.screenHeight = 1080;
        m.workArea = win::DesktopRect{0, 0, 1920, 1040};
        return m;
    });
}

// Rectangles are compared as text, so that a failed check prints all four edges.
std::string show(const win::RECT& r)
{
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + ")";
}

// Windows drawn by GDI: at most 0.2 % of the pixels beyond 16 in a channel
// and a mean absolute difference of at most 0.5.
void expectMatchesGdiReference(const QImage& image, const std::string& name)
{
    // Integer arithmetic, rounded down: a 500 x 300 image has 150000 pixels, so 300 of them may
    // differ by more than 16.
    const int allowed = image.width() * image.height() * 2 / 1000;
    testsupport::expectMatchesReference(image, name, {allowed, 16});
    // The mean below is computed on the offscreen platform only; elsewhere the check ends with the
    // pixel count above.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) return;
    const QImage reference =
        QImage(QString::fromStdString("data/reference/" + name + ".png")).convertToFormat(QImage::Format_RGB32);
    // The loop reads both images at the same coordinates, so the sizes must agree. A reference
    // that could not be loaded has an empty size and leaves here too.
    if (reference.size() != image.size()) return;  // reported above
    const QImage actual = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y), b = reference.pixel(x, y);
            sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
        }
    // The sum covers three channels per pixel, hence the factor 3. This limit catches a small
    // shift of the whole picture: with each channel off by 10 no pixel passes the 16 of the first
    // check, yet the mean would be 10.
    EXPECT_LE(sum / (3.0 * actual.width() * actual.height()), 0.5) << name << ": mean absolute difference";
}

// The state of the main window as an operator sees it: visibility, the big
// panel and the lines with their texts and colours.
std::string windowTree(CMainWindow& w)
{
    // One string holds the whole state, so a test can take it before and after an event and
    // compare. A panel that does not exist adds nothing, so its coming or going changes the string
    // as well.
    std::string out = win::IsWindowVisible(w.m_hWnd) ? "shown" : "hidden";
    const auto panel = [&](const char* name, CPanel* p) {
        if (!p) return;
        out += std::string("; ") + name + " [" + p->getText() + "] state " + std::to_string(p->state()) +
               (win::IsWindowVisible(p->m_hWnd) ? "" : " hidden") + " " + show(korvotest::windowRectOf(p->m_hWnd));
    };
    panel("big", w.bigPanel());
    for (int i = 0; i < 4; ++i) panel(("line " + std::to_string(i)).c_str(), w.line(i));
    return out;
}

// True once the window exists, its big panel is gone and the first line is there. The null check
// matters because this is polled while the program is still starting up.
bool showsLines()
{
    const auto& main = theApp._pMainWindow;
    return main && !main->bigPanel() && main->line(0);
}

// A client that counts its restarts.
struct CountingClient : oadi::CommClient {
    // Nothing here touches the network. A restart is only counted, so a test decides itself when a
    // connection succeeds or fails by calling the callback.
    void start(const std::string&, unsigned short) override {}
    void restart() override { ++restarts; }
    void stop() override {}
    void sendPacket(const oadi::StPacket&, int) override {}
    bool sendPacketAndWait(const oadi::StPacket&, int, int, int) override { return false; }
    int restarts = 0;
};

// The program started towards a port where nothing listens, on the manual
// clock, with its own client stopped at once: the tests drive the window and
// a connection callback of their own.
class KorvoWindow : public ::testing::Test {
protected:
    // The work area must be in place before start() creates the window, which takes its position
    // from it.
    void SetUp() override { installFixedWorkArea(); }
    void TearDown() override
    {
        // The fixture's shared pointers are dropped before the shutdown, as they would otherwise
        // keep the window alive beyond it.
        callback.reset();
        main.reset();
        h.shutdown();
        // The metrics provider, the tray override and the command line belong to the whole
        // process, so they are put back here or the next test would inherit them.
        win::setDesktopMetricsProvider({});
        mfc::setSystemTrayForTesting(-1);
        theApp.m_lpCmdLine.clear();
    }
    // Starts the program and then takes its connection away: the window is the program's own,
    // while the callback and the client belong to the fixture. A failed assertion in here leaves
    // this function but not the calling test.
    void start(bool tray = false, int answer = widgetry::kNoAnswer)
    {
        // The choice must be made before the program starts, because the window sets up its tray
        // icon then. 1 stands for a tray, 0 for none, and -1 in TearDown removes the override.
        mfc::setSystemTrayForTesting(tray ? 1 : 0);
        // A test that has written its own configuration sets the flag first; otherwise this would
        // overwrite it.
        if (!configured) h.writeConnection(testsupport::RawSocket::unusedPort());
        ASSERT_TRUE(h.start(answer));
        // The callback is detached before the client stops, so that nothing from the real client
        // reaches the window while the test drives it.
        theApp.client()->clearCB();
        theApp.client()->stop();
        main = theApp._pMainWindow;
        ASSERT_TRUE(main);
        client = boost::make_shared<CountingClient>();
        callback = boost::make_shared<OSPOwadClientCB>();
        // From here the callback acts on the real window but asks the counting client for its
        // restarts.
        callback->setConnection(main, client);
        testsupport::settleGui();
    }
    win::HWND hwnd() const { return main->m_hWnd; }
    bool shown() const { return win::IsWindowVisible(hwnd()) != FALSE; }
    // Moving the manual clock makes timers due; the window reacts when the messages are processed,
    // so the GUI has to settle before anything is checked.
    void advanceMs(double ms)
    {
        clock.advance(ms);
        testsupport::settleGui();
    }
    // The big panel's background, inside its frame.
    win::COLORREF bigPanelBackground()
    {
        const QImage image = testsupport::grabWindow(main->bigPanel()->m_hWnd);
        // The point (6, 6) lies inside the frame and outside the centred text, so it shows the
        // pure background.
        return pixelAt(image, 6, 6);
    }

    // Declared before the harness, so it is constructed first and destroyed last: the program
    // never runs without the manual clock in these tests.
    timekeep::ManualClock clock;
    KorvoHarness h;
    // Set by a test that wrote the configuration file itself; start() then leaves that file alone.
    bool configured = false;
    boost::shared_ptr<CMainWindow> main;
    boost::shared_ptr<CountingClient> client;
    boost::shared_ptr<OSPOwadClientCB> callback;
};

// ---- panels ----

// A top-level window holding one panel.
struct PanelHost {
    // The parent window must exist before the panel, which is created as its child. The rectangle
    // is given by its edges, so 10 + width makes the panel exactly as wide as asked.
    explicit PanelHost(int width, int height = 60)
    {
        host.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 900, 200, nullptr, nullptr);
        const RECT r{10, 10, 10 + width, 10 + height};
        panel = std::make_unique<CPanel>(&r, &host);
        testsupport::settleGui();
    }
    ~PanelHost()
    {
        // The panel goes before its parent, so that its own clean-up still finds its window.
        panel.reset();
        host.DestroyWindow();
    }
    QImage grab() { return testsupport::grabWindow(panel->m_hWnd); }
    CWnd host;
    std::unique_ptr<CPanel> panel;
};

// The bounding box of the pixels in `colour` inside the frame.
QRect inkOf(const QImage& image, win::COLORREF colour)
{
    // Starts empty and grows by one pixel at a time. If the colour does not occur the box stays
    // empty, with height 0, which the callers check for.
    QRect box;
    // Three pixels are left out on each side because frame and text share a colour in the states
    // tested; the frame would otherwise stretch the box to the whole panel. The colour must match
    // exactly, so blended glyph edges are not counted.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x)
            if (pixelAt(image, x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
}

TEST(KorvoPanel, EachStatePaintsItsColoursAndTheTextCentred)
{
    struct Case {
        int state;
        win::COLORREF back, text, frame;
    };
    const Case cases[] = {
        {0, RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0)},
        {1, RGB(0, 192, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
        {2, RGB(192, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
        {3, RGB(255, 150, 0), RGB(255, 255, 255), RGB(255, 255, 255)},
    };
    // One panel goes through the four states in turn, so each case also shows that the colours of
    // the state before it are replaced.
    PanelHost host(400, 80);
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        host.panel->setState(c.state);
        host.panel->setText("Tip: SIMTIP " + std::to_string(c.state));
        const QImage image = host.grab();
        ASSERT_EQ(image.size(), QSize(400, 80));
        EXPECT_EQ(pixelAt(image, 6, 6), c.back);
        for (const QPoint p : {QPoint(0, 40), QPoint(1, 40), QPoint(399, 40), QPoint(200, 0), QPoint(200, 79)})
            EXPECT_EQ(pixelAt(image, p.x(), p.y()), c.frame) << p.x() << ", " << p.y();
        EXPECT_EQ(pixelAt(image, 3, 40), c.back) << "the frame is 3 pixels wide, straddling the edge";
        const QRect ink = inkOf(image, c.text);
        ASSERT_FALSE(ink.isEmpty());
        // The pixels run from 0 to 399, so their middle is 199.5, and 39.5 for the height of 80.
        // The tolerance of 2 allows for glyphs that do not fill their cell evenly.
        EXPECT_NEAR((ink.left() + ink.right()) / 2.0, 199.5, 2.0);
        EXPECT_NEAR((ink.top() + ink.bottom()) / 2.0, 39.5, 2.0);
    }

    // An unknown state is stored and keeps the previous colours.
    host.panel->setState(5);
    // The number is kept although no colours belong to it; the orange checked next is left from
    // state 3, the last case of the loop.
    EXPECT_EQ(host.panel->state(), 5);
    EXPECT_EQ(pixelAt(host.grab(), 6, 6), RGB(255, 150, 0));
}

TEST(KorvoPanel, TheTextFollowsTheWidthOnly)
{
    const auto inkHeight = [](int width, int height) {
        PanelHost host(width, height);
        host.panel->setText("Sensor: ready");
        return inkOf(host.grab(), RGB(0, 0, 0)).height();
    };
    // Twice the width should give twice the text height. Whole pixels and font rounding make the
    // ratio inexact, hence the tolerance of 0.2.
    const int narrow = inkHeight(400, 100), wide = inkHeight(800, 100);
    ASSERT_GT(narrow, 0);
    EXPECT_NEAR(static_cast<double>(wide) / narrow, 2.0, 0.2);
    // Only the height differs from the first panel, so the result must be the same to the pixel.
    EXPECT_EQ(inkHeight(400, 140), narrow) << "the height does not matter";
}

TEST(KorvoPanel, TheSameTextTwiceSchedulesNoRepaint)
{
    PanelHost host(300);
    EXPECT_TRUE(host.panel->setText("A"));
    // The first text has scheduled a repaint. It must be done before the second call, or its
    // update region would be mistaken for one made by the repeated text.
    testsupport::settleGui();
    win::RECT update;
    EXPECT_FALSE(host.panel->setText("A"));
    // The call reports whether a repaint is pending; with FALSE it does not erase the background,
    // and it leaves the region as it is.
    EXPECT_FALSE(win::GetUpdateRect(host.panel->m_hWnd, &update, FALSE));
    EXPECT_TRUE(host.panel->setText("a")) << "case-sensitive";
    EXPECT_TRUE(win::GetUpdateRect(host.panel->m_hWnd, &update, FALSE));

    // Before its window exists a static window keeps what it is given.
    StaticWnd bare;
    EXPECT_TRUE(bare.setText("x"));
    bare.setBackColor(RGB(1, 2, 3));
    bare.setFontSize(12.5);
    EXPECT_EQ(bare.getText(), "x");
    EXPECT_EQ(bare.backColor(), RGB(1, 2, 3));
    EXPECT_EQ(bare.fontSize(), 12.5);
}

// ---- geometry ----

TEST_F(KorvoWindow, TheWindowSitsAboveTheTaskBarAndSizesInItsRatio)
{
    start();
    // In the fixed work area: right edge at 1920, left at 1920 - 500, bottom at 1040 - 30 and top
    // 300 above that.
    EXPECT_EQ(show(korvotest::windowRectOf(hwnd())), show({1420, 710, 1920, 1010}));
    EXPECT_TRUE(shown());
    EXPECT_TRUE(win::GetWindowLongPtr(hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    // Three style bits are masked out and compared together, so the test demands the minimise box
    // and the sizing frame and also the absence of the maximise box.
    EXPECT_EQ(win::GetWindowLongPtr(hwnd(), GWL_STYLE) & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME),
              WS_MINIMIZEBOX | WS_THICKFRAME);
    // The smallest size is asked for the way the system does it. 250 x 150 is half the first size
    // and so has the same 5 : 3 ratio.
    MINMAXINFO info{};
    win::SendMessage(hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 250);
    EXPECT_EQ(info.ptMinTrackSize.y, 150);

    // Drags on each edge and corner from the window at (1420, 710)-(1920, 1010):
    // the dragged edges follow, then the 500 : 300 rule.
    struct Drag {
        const char* what;
        int x, y;  // the grabbed point, in screen coordinates
        int dx, dy;
        win::RECT expected;
    };
    // A drag on the left or right edge fixes the width, and the bottom follows. In the other drags
    // the height decides: at the top the left edge is recomputed from the right one, at the bottom
    // the right edge from the left one. For the top right corner the right edge moves to 1950, the
    // height becomes 360 and the left edge lands on 1950 - 600 = 1350, so both sides move.
    const Drag drags[] = {
        {"left", 1421, 860, -100, 0, {1320, 710, 1920, 1070}},          // bottom = 710 + 600 * 3 / 5
        {"right", 1918, 860, -100, 0, {1420, 710, 1820, 950}},          // bottom = 710 + 400 * 3 / 5
        {"top", 1670, 711, 0, -60, {1320, 650, 1920, 1010}},            // left = 1920 - 360 * 5 / 3
        {"bottom", 1670, 1008, 0, 60, {1420, 710, 2020, 1070}},         // right = 1420 + 360 * 5 / 3
        {"top left", 1421, 711, -30, -60, {1320, 650, 1920, 1010}},     // left = 1920 - 600
        {"top right", 1918, 711, 30, -60, {1350, 650, 1950, 1010}},     // left = 1950 - 600
        {"bottom left", 1421, 1008, -30, 60, {1390, 710, 1990, 1070}},  // right = 1390 + 600
        {"bottom right", 1918, 1008, 30, 60, {1420, 710, 2020, 1070}},  // right = 1420 + 600
        {"left, too far", 1421, 860, 400, 0, {1670, 710, 1920, 860}},   // 250 wide, 250 * 3 / 5 high
        {"top, odd", 1670, 711, 0, -7, {1409, 703, 1920, 1010}},        // left = 1920 - 307 * 5 / 3 = 1920 - 511
    };
    // The press on the window; the moves in screen coordinates (through a
    // window over the whole screen), as the window changes under the cursor.
    CWnd screen;
    // The window starts at (0, 0) and has no border, so its client coordinates are screen
    // coordinates. The moves stay independent of the window being resized, whose own origin shifts
    // during a drag at the left or top.
    screen.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 1920, 1080, nullptr, nullptr);
    testsupport::InputDriver input;
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        // Each drag starts from the same rectangle; the expected values do not build on one
        // another.
        main->SetWindowPos(nullptr, 1420, 710, 500, 300, SWP_NOZORDER);
        testsupport::settleGui();
        win::POINT from{d.x, d.y};
        win::ScreenToClient(hwnd(), &from);
        input.press(hwnd(), from);
        // A stop halfway makes the window resize twice within one drag. The final rectangle must
        // still depend on the total distance alone, without rounding adding up.
        input.move(screen.m_hWnd, {d.x + d.dx / 2, d.y + d.dy / 2});
        input.move(screen.m_hWnd, {d.x + d.dx, d.y + d.dy});
        input.release(screen.m_hWnd, {d.x + d.dx, d.y + d.dy});
        EXPECT_EQ(show(korvotest::windowRectOf(hwnd())), show(d.expected));
    }
    screen.DestroyWindow();
}

TEST_F(KorvoWindow, TheWindowComesBackWhereItWasLeftAtExit)
{
    start();
    // A place and size different from the default, so that finding them again cannot be the
    // default's doing. The minimised state at exit must not be stored in place of this rectangle.
    main->SetWindowPos(nullptr, 100, 120, 600, 360, SWP_NOZORDER);
    main->ShowWindow(SW_MINIMIZE);  // its restored rectangle is kept
    // The fixture lets go of the window before the shutdown, so that the second start makes a new
    // one instead of finding the old one alive.
    main.reset();
    callback.reset();
    h.shutdown();
    start();
    // The saved position and size as edges: 100 + 600 = 700 and 120 + 360 = 480.
    EXPECT_EQ(show(korvotest::windowRectOf(hwnd())), show({100, 120, 700, 480}));
    EXPECT_TRUE(shown());
}

TEST_F(KorvoWindow, ThePanelsFollowTheLayoutTable)
{
    start();
    main->showStatusLines();
    // The client size the window was made with is the design size.
    win::RECT frame = korvotest::windowRectOf(hwnd()), client{};
    win::GetClientRect(hwnd(), &client);
    const int W0 = client.right, H0 = client.bottom;
    // What frame and caption add to the client area. Added to a wanted client size below, it gives
    // the window size to ask for; the two assertions in the loop confirm that it worked.
    const int extraW = (frame.right - frame.left) - W0, extraH = (frame.bottom - frame.top) - H0;
    ASSERT_GT(W0, 400);
    ASSERT_GT(H0, 200);
    for (const auto& size : {std::make_pair(500, 300), std::make_pair(1000, 600)}) {
        const int w = size.first, h = size.second;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        main->SetWindowPos(nullptr, 0, 0, w + extraW, h + extraH, SWP_NOZORDER | SWP_NOMOVE);
        testsupport::settleGui();
        win::GetClientRect(hwnd(), &client);
        ASSERT_EQ(client.right, w);
        ASSERT_EQ(client.bottom, h);
        // Top and bottom of the four lines at the design size. There is a gap of 20 after the
        // first line, while the other three touch.
        const int rows[4][2] = {{20, 70}, {90, 140}, {140, 190}, {190, 240}};
        for (int i = 0; i < 4; ++i) {
            win::RECT r = korvotest::windowRectOf(main->line(i)->m_hWnd);
            // A rectangle is mapped as two points, hence the 2; the null source stands for the
            // screen.
            win::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<win::POINT*>(&r), 2);
            // The multiplication comes before the integer division, so the result is cut off once,
            // at the end. With the factors the other way round, w / W0 would already be truncated
            // to a whole number and the panels would jump in steps.
            EXPECT_EQ(show(r), show({20 * w / W0, rows[i][0] * h / H0, (W0 - 19) * w / W0, rows[i][1] * h / H0}))
                << "line " << i;
        }
    }
    // The big panel of a lost connection first at its own rectangle, then
    // at the layout's.
    main->showConnectionLost();
    win::GetClientRect(hwnd(), &client);
    win::RECT big = korvotest::windowRectOf(main->bigPanel()->m_hWnd);
    win::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<win::POINT*>(&big), 2);
    // These margins are in plain pixels, not scaled: 20 at the left and top, 25 at the right, 19
    // at the bottom.
    EXPECT_EQ(show(big), show({20, 20, client.right - 25, client.bottom - 19}));
    main->layout();
    big = korvotest::windowRectOf(main->bigPanel()->m_hWnd);
    win::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<win::POINT*>(&big), 2);
    // The 1000 and 600 are the client size left by the last pass of the loop above; changing that
    // list means changing this line. The right margin is now the layout's 19, scaled like the
    // lines.
    EXPECT_EQ(show(big), show({20 * 1000 / W0, 20 * 600 / H0, (W0 - 19) * 1000 / W0, (H0 - 19) * 600 / H0}));
}

// ---- the window's states, by reference images ----

TEST_F(KorvoWindow, TheConnectionStatesMatchTheirReferences)
{
    start();
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(29));
    EXPECT_TRUE(main->bigPanel()->IsWindowEnabled() == FALSE) << "panels take no input";

    main->showServerStarting();
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(73));
    EXPECT_EQ(bigPanelBackground(), RGB(255, 255, 255));
    expectMatchesGdiReference(testsupport::grabWindow(hwnd()), "MainWindow-starting");

    main->showConnectionFailed();
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(31));
    EXPECT_EQ(bigPanelBackground(), RGB(192, 0, 0));
    expectMatchesGdiReference(testsupport::grabWindow(hwnd()), "MainWindow-failed");

    main->showStatusLines();
    // The two displays exclude each other here: the lines replace the big panel, and a lost
    // connection below removes the lines again.
    EXPECT_FALSE(main->bigPanel());
    ASSERT_TRUE(main->line(3));
    // The texts the lines have before any data arrived from a server.
    EXPECT_EQ(main->line(0)->getText(), korvotest::korvoText(36) + ": " + korvotest::korvoText(297));
    EXPECT_EQ(main->line(1)->getText(), korvotest::korvoText(298));
    EXPECT_EQ(main->line(2)->getText(), korvotest::korvoText(66) + ": ?");
    EXPECT_EQ(main->line(3)->getText(), korvotest::korvoText(70) + ": " + korvotest::korvoText(69));
    EXPECT_EQ(main->line(0)->state(), 2);
    expectMatchesGdiReference(testsupport::grabWindow(hwnd()), "MainWindow-lines");

    main->showConnectionLost();
    EXPECT_FALSE(main->line(0));
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(32));
    EXPECT_EQ(bigPanelBackground(), RGB(192, 0, 0));

    // Not ready: the lines hidden under the big panel, back when both are there.
    main->showStatusLines();
    main->showNotReady(false, true);
    // Text 315 is the heading. A false first argument adds text 316 and a false second one adds
    // text 317, each on a line of its own, in that order.
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(315) + "\n" + korvotest::korvoText(316));
    EXPECT_FALSE(win::IsWindowVisible(main->line(0)->m_hWnd));
    main->showNotReady(false, false);
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(315) + "\n" + korvotest::korvoText(316) + "\n" + korvotest::korvoText(317));
    main->showNotReady(true, true);
    EXPECT_FALSE(main->bigPanel());
    // In the not-ready state the lines were hidden, not destroyed as after a lost connection, so
    // they come back without being created anew.
    EXPECT_TRUE(win::IsWindowVisible(main->line(0)->m_hWnd));
}

// Resized (by its frame or by the window manager), the window lays out and
// paints its whole client area: the lines at a large and at its smallest
// size.
TEST_F(KorvoWindow, AtEachSizeTheWindowPaintsItsWholeClientArea)
{
    start();
    main->showStatusLines();
    struct Size {
        const char* reference;
        int width, height;
    };
    // Both sizes keep the 5 : 3 ratio: 800 * 3 / 5 = 480 and 250 * 3 / 5 = 150. The window
    // therefore takes them unchanged, and the image has to be exactly that large.
    for (const Size& size : {Size{"MainWindow-lines-large", 800, 480}, Size{"MainWindow-lines-smallest", 250, 150}}) {
        SCOPED_TRACE(size.reference);
        main->SetWindowPos(nullptr, 0, 0, size.width, size.height, SWP_NOZORDER | SWP_NOMOVE);
        const QImage image = testsupport::grabWindow(hwnd());
        ASSERT_EQ(image.size(), QSize(size.width, size.height));
        expectMatchesGdiReference(image, size.reference);
    }
}

// ---- the hide timer ----

TEST_F(KorvoWindow, AnAnnouncementShowsTheWindowForTwoSeconds)
{
    start(true);
    ASSERT_TRUE(main->hasTrayIcon());
    const auto ctrl = theApp.controller();
    ctrl->setSensorStatusValue(20);  // the status need not stay visible
    ASSERT_FALSE(ctrl->keepStatusVisible());

    main->showForAWhile();
    // The two steps pin the limit to the millisecond: still shown at 1999, hidden at 2000.
    advanceMs(1999);
    EXPECT_TRUE(shown());
    advanceMs(1);
    EXPECT_FALSE(shown());

    // A second announcement 1500 ms after the first re-arms the timer.
    main->showForAWhile();
    advanceMs(1500);
    main->showForAWhile();
    // This reaches 3499 ms after the first announcement. Had the first timer kept running, the
    // window would have gone at 2000, that is 500 ms into this step.
    advanceMs(1999);
    EXPECT_TRUE(shown());
    advanceMs(1);
    EXPECT_FALSE(shown());

    // Timers other than 0 change nothing.
    main->showForAWhile();
    // Sent directly, without waiting for the clock: were the id ignored, this message would hide
    // the window at once.
    win::SendMessage(hwnd(), WM_TIMER, 7, 0);
    EXPECT_TRUE(shown());

    // While the status must stay visible an announcement leaves it shown.
    ctrl->setSensorStatusValue(0);
    ASSERT_TRUE(ctrl->keepStatusVisible());
    main->showConnectionLost();
    main->showConnectionFailed();
    // Five times the hide delay, so a timer still armed from the announcement above has certainly
    // run out and was not allowed to hide the window.
    advanceMs(10000);
    EXPECT_TRUE(shown());

    // The minimise command sends it to the tray.
    win::SendMessage(hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_FALSE(shown());
}

TEST_F(KorvoWindow, WithoutATrayTheWindowNeverHides)
{
    start(false);
    EXPECT_FALSE(main->hasTrayIcon());
    const auto icons = mfc::trayIcons();
    // Even without a tray the icon's data are recorded, marked as not shown, so the checks below
    // can look at its owner, message and picture.
    ASSERT_EQ(icons.size(), 1u) << "the icon is recorded";
    EXPECT_FALSE(icons[0].shown);
    // The notifications go to the receiver's window and not to the main window.
    EXPECT_EQ(icons[0].hwnd, main->getTrayReceiver()->m_hWnd);
    EXPECT_EQ(icons[0].callbackMessage, CSystemTrayNotificationReceiver::kTrayMessage);
    EXPECT_EQ(icons[0].icon, win::LoadIcon(win::GetModuleHandle(nullptr), MAKEINTRESOURCE(128)));
    int w = 0, hgt = 0;
    ASSERT_TRUE(icons[0].icon);
    EXPECT_TRUE(mfc::iconPixels(icons[0].icon, &w, &hgt, nullptr));
    EXPECT_EQ(w, 32);

    // The status would permit hiding, so the missing tray is the one thing left that keeps the
    // window on the screen.
    theApp.controller()->setSensorStatusValue(20);
    main->showForAWhile();
    advanceMs(5000);
    EXPECT_TRUE(shown());
    // The timer message and the minimise command are also sent directly, so that both ways of
    // hiding are tried and not just the announcement.
    win::SendMessage(hwnd(), WM_TIMER, CMainWindow::kHideTimer, 0);
    win::SendMessage(hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    testsupport::settleGui();
    EXPECT_TRUE(shown());
}

TEST_F(KorvoWindow, TheTrayIconsClicksReachTheReceiver)
{
    start(true);
    std::vector<mfc::PopupMenuRequest> menus;
    // The responder takes the place of the real menu, which would wait for a choice. It records
    // the request and returns 0, meaning that no command was picked.
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        menus.push_back(r);
        return 0u;
    });
    const win::HWND receiver = main->getTrayReceiver()->m_hWnd;
    // The mouse event travels in the last parameter of the tray message. Of these five, two open
    // the menu, which the count after the loop confirms.
    for (const win::UINT mouse : {WM_RBUTTONDOWN, WM_CONTEXTMENU, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}) {
        EXPECT_EQ(win::SendMessage(receiver, CSystemTrayNotificationReceiver::kTrayMessage, CMainWindow::kTrayIconId,
                                   static_cast<LPARAM>(mouse)),
                  1)
            << "every notification answers 1";
    }
    EXPECT_EQ(menus.size(), 2u) << "right button and context menu open it; the others do not";
    // This time the click goes through the recorded icon, which shows that the icon is registered
    // with the same receiver and id as used above.
    ASSERT_TRUE(mfc::clickTrayIcon(receiver, CMainWindow::kTrayIconId, WM_RBUTTONDOWN));
    testsupport::settleGui();
    EXPECT_EQ(menus.size(), 3u);

    // A right click on the window opens the same menu.
    testsupport::InputDriver().click(hwnd(), {100, 100}, Qt::RightButton);
    ASSERT_EQ(menus.size(), 4u);
    EXPECT_EQ(menus.back().owner, receiver);
    // The responder refers to the local list, so it has to be removed before the test returns.
    mfc::setPopupMenuResponder(nullptr);
}

// ---- files ----

class KorvoFiles : public KorvoWindow {
protected:
    // The base class comes first, as start() needs the fixed work area. The files are created in
    // the harness's own temporary directory.
    void SetUp() override
    {
        KorvoWindow::SetUp();
        start();
        file = (h.dir / "measure.sbtj");
        std::ofstream(file) << "points";
        other = (h.dir / "other.sbtj");
        std::ofstream(other) << "points";
    }
    // Plays a drop as Qt delivers it: an enter event that the window has to accept, then the drop
    // itself. Both events point to the same data on the stack and are sent directly, so the data
    // outlive their use.
    void drop(const std::vector<std::string>& paths)
    {
        QMimeData mime;
        QList<QUrl> urls;
        for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        mime.setUrls(urls);
        QWidget* widget = mfc::detail::widgetOf(hwnd());
        ASSERT_TRUE(widget);
        QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &enter);
        EXPECT_TRUE(enter.isAccepted()) << "the window accepts files";
        QDropEvent event(QPointF(200, 150), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
        testsupport::settleGui();
    }
    // The text of the open question, or a marker when there is none, so the tests can compare
    // strings without handling a null window.
    std::string question() const
    {
        const MsgWnd* w = theApp.controller()->sendFileWnd();
        return w ? w->GetText() : "<none>";
    }
    std::string file, other;
};

TEST_F(KorvoFiles, ADroppedFileOpensTheQuestionWithItsPath)
{
    drop({file});
    EXPECT_NE(question().find(file), std::string::npos) << question();
    // An empty path closes the question. Without this the next case would still find the window of
    // the first drop.
    theApp.controller()->askSendFile("");

    drop({file, other});
    EXPECT_EQ(question(), "<none>") << "two files are ignored";

    // Cleared so that the count below belongs to this drop alone.
    h.messages.clear();
    drop({(h.dir / "gone.sbtj")});
    EXPECT_EQ(question(), "<none>") << "a missing file ends with the question closed";
    ASSERT_EQ(h.messages.size(), 1u) << "after the question with its path";
    EXPECT_NE(h.messages[0].find("gone.sbtj"), std::string::npos);

    drop({h.dir.path.string()});
    EXPECT_EQ(question(), "<none>") << "a folder is refused";
}

TEST_F(KorvoFiles, CtrlVWithAFileListDoesWhatADropDoes)
{
    testsupport::InputDriver input;
    // The key event is meant for the window with the focus, so the main window must be active and
    // focused first.
    win::SetActiveWindow(hwnd());
    win::SetFocus(hwnd());
    // The clipboard holds the same path, but as text. The paste must go by the kind of data and
    // not by whether the text happens to name a file.
    QGuiApplication::clipboard()->setText(QString::fromStdString(file));
    input.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(question(), "<none>") << "text is no file list";

    auto* mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    // The clipboard takes ownership of the object, which is why it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
    input.key(Qt::Key_V);
    EXPECT_EQ(question(), "<none>") << "V without Ctrl";
    input.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_NE(question().find(file), std::string::npos) << question();
    // The clipboard is shared by the whole process, so the file list must not stay for later
    // tests.
    QGuiApplication::clipboard()->clear();
}

// ---- the connection callback and the server launch ----

TEST_F(KorvoWindow, TheLaunchIsSilentFor20000MsThenTheServerIsUnreachable)
{
    // The program is named but does not exist. The launch is attempted and fails, so no real
    // server can answer and the callback alone decides what is shown.
    h.setValue("ServerAppPath", h.dir / "no-such-brevd");
    start();
    testsupport::LogCapture log("Trovix");
    callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
    // The flag records the attempt, not its success: it is set although the program could not be
    // started.
    EXPECT_TRUE(theApp.serverLaunched());
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(73));
    advanceMs(500);
    EXPECT_EQ(client->restarts, 1);

    // Together with the 500 ms before, the clock is now at 19999 ms after the launch, one short of
    // the limit.
    advanceMs(19499);
    callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(73)) << "silent at 19 999 ms";
    // The second failure waits twice as long as the first, 1000 ms, which takes the clock to 20999
    // and past the silent time. The next failure is therefore the first to be shown.
    advanceMs(1000);
    EXPECT_EQ(client->restarts, 2);

    callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(31));
    EXPECT_EQ(bigPanelBackground(), RGB(192, 0, 0));
    advanceMs(2000);
    EXPECT_EQ(client->restarts, 3);

    int launches = 0;
    // The failed attempt leaves one log line. Three failures with a single line show that the
    // launch is not tried again.
    for (const auto& e : log.snapshot()) launches += e.second.find("could not be started") != std::string::npos;
    EXPECT_EQ(launches, 1) << "one launch per run";
    EXPECT_TRUE(h.messages.empty());
}

TEST_F(KorvoWindow, WithoutAServerToStartTheFirstFailureShowsUnreachable)
{
    // Launch not wanted, or no server program named.
    for (const bool wanted : {false, true}) {
        // The first pass switches the launch off, the second switches it on but leaves the
        // program's path uninitialized. Both must lead to the same result.
        SCOPED_TRACE(wanted ? "not initialized" : "not wanted");
        OisSettings s;
        s._sServerAddress = "127.0.0.1";
        s._nCommPort = testsupport::RawSocket::unusedPort();
        s._bLaunchServer = wanted;
        {
            // The inner block closes the stream, so the settings are completely on disk before
            // start() reads them.
            std::ofstream os(h.configFile(), std::ios::binary | std::ios::trunc);
            save(os, BINARY_ARCHIVE, &s);
        }
        h.setValue("ServerAppPath", g_sNotInitialized);
        // Keeps start() from replacing the settings just written with its default connection.
        configured = true;
        start();
        callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
        EXPECT_FALSE(theApp.serverLaunched());
        EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(31));
        advanceMs(500);
        EXPECT_EQ(client->restarts, 1);
        // Two program runs in one test: the first is taken down by hand. That also removes the
        // work area, so it is installed again for the next pass.
        TearDown();
        installFixedWorkArea();
    }
}

TEST_F(KorvoWindow, ConnectionEventsMoveTheWindowAndEndWithTheShutdown)
{
    start(false, 1);
    testsupport::LogCapture log("Trovix");
    // Success brings up the status lines without any packet from a server.
    callback->onConnection(true, oadi::CommDoor::NoError);
    EXPECT_TRUE(callback->isConnected());
    ASSERT_TRUE(main->line(0));
    EXPECT_FALSE(main->bigPanel());

    // An orderly close of the open connection (the server went away, killed
    // or crashed): the loss shown at once, no message, no launch, a restart.
    EXPECT_TRUE(theApp.controller()->serverConnected());
    // False together with NoError is the orderly close of a connection that was open, unlike the
    // refusals further down, which mean that none came about.
    callback->onConnection(false, oadi::CommDoor::NoError);
    EXPECT_FALSE(main->line(0));
    ASSERT_TRUE(main->bigPanel());
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(32));
    EXPECT_TRUE(shown());
    EXPECT_FALSE(theApp.controller()->serverConnected());
    advanceMs(500);
    EXPECT_EQ(client->restarts, 1);
    // The attempts after it fail: the loss stays shown.
    callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
    // The refusal is the second failure in a row, so its wait has doubled to 1000 ms. The text
    // must stay at 32, lost, and not change to 31, unreachable.
    advanceMs(1000);
    EXPECT_EQ(client->restarts, 2);
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(32));
    EXPECT_FALSE(theApp.serverLaunched());
    EXPECT_TRUE(h.messages.empty());
    // The server back: the lines again, as after the first connection.
    callback->onConnection(true, oadi::CommDoor::NoError);
    EXPECT_TRUE(main->line(0));
    EXPECT_FALSE(main->bigPanel());
    EXPECT_TRUE(theApp.controller()->serverConnected());

    // Lost connections, whatever the code: text 32 and text 143 with the code.
    for (const int code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 42}) {
        // Emptied in each pass, so that the comparison below also proves one message per loss and
        // not just its wording.
        h.messages.clear();
        callback->onConnectionAborted(static_cast<oadi::CommDoor::ErrorCodes>(code));
        ASSERT_TRUE(main->bigPanel());
        EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(32));
        EXPECT_EQ(h.messages, std::vector<std::string>{korvotest::korvoText(143) + std::to_string(code)});
        advanceMs(500);  // a loss waits the shortest time
    }
    // Two restarts from the close and the refusal above, and one for each of the ten codes.
    EXPECT_EQ(client->restarts, 12);

    // After the shutdown nothing changes.
    callback->onConnection(true, oadi::CommDoor::NoError);
    theApp.controller()->shutdownServer();
    testsupport::settleGui();
    // Taken after the shutdown has settled; whatever the three late events do to visibility,
    // panels, texts or positions would show up as a difference.
    const std::string before = windowTree(*main);
    h.messages.clear();
    callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
    callback->onConnection(true, oadi::CommDoor::NoError);
    callback->onConnectionAborted(oadi::CommDoor::ConnectionBroken);
    // As long as the longest wait between attempts, so a restart wrongly armed by the late events
    // would be counted by now.
    advanceMs(5000);
    EXPECT_EQ(windowTree(*main), before);
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(client->restarts, 12);

    // A callback without its window is a programming error.
    OSPOwadClientCB bare;
    // No setConnection() was called, so both entry points have to refuse with an exception instead
    // of using a null window.
    EXPECT_THROW(bare.onConnection(true, oadi::CommDoor::NoError), KorvoError);
    EXPECT_THROW(bare.onConnectionAborted(oadi::CommDoor::NoError), KorvoError);
}

// The server down: each refusal waits longer before the next attempt (0.5 s
// doubling to 5 s), the log says once that the server cannot be reached and
// once that it is back, the panel says so meanwhile; a connection starts
// the waits over, and nothing restarts after the shutdown.
TEST_F(KorvoWindow, AttemptsBackOffAndTheLogTellsTheOutageOnce)
{
    // With no program to launch there is no silent time, so the first refusal already shows the
    // outage and writes its log line.
    h.setValue("ServerAppPath", g_sNotInitialized);
    start(false, 1);
    testsupport::LogCapture log("Trovix");
    const auto lines = [&](const std::string& piece) {
        int n = 0;
        for (const auto& e : log.snapshot()) n += e.second.find(piece) != std::string::npos;
        return n;
    };
    // Reports a failure, then moves the clock in steps of 100 ms until the client is restarted,
    // and notes the time for each. With lost set, the first failure is a broken connection and the
    // rest are refusals. A restart that never comes ends at 60000 and shows up as that number
    // instead of an endless loop.
    const auto waits = [&](int failures, bool lost = false) {
        std::vector<double> seen;
        for (int k = 0; k < failures; ++k) {
            if (lost && k == 0)
                callback->onConnectionAborted(oadi::CommDoor::ConnectionBroken);
            else
                callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
            const int before = client->restarts;
            double waited = 0;
            while (client->restarts == before && waited < 60000) advanceMs(100), waited += 100;
            seen.push_back(waited);
        }
        return seen;
    };
    // The wait doubles from 500: 1000, 2000, 4000. The next would be 8000 and is held at 5000 from
    // then on.
    EXPECT_EQ(waits(7), (std::vector<double>{500, 1000, 2000, 4000, 5000, 5000, 5000}));
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(31));
    EXPECT_EQ(lines("the server cannot be reached"), 1);
    EXPECT_EQ(lines("the server can be reached again"), 0);

    callback->onConnection(true, oadi::CommDoor::NoError);
    EXPECT_EQ(lines("the server can be reached again"), 1);
    // The connection in between has reset the sequence, so the loss starts at 500 again and not at
    // 5000.
    EXPECT_EQ(waits(3, true), (std::vector<double>{500, 1000, 2000}));
    // One line more for the second outage, although it too consisted of several failures.
    EXPECT_EQ(lines("the server cannot be reached"), 2);
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(32));

    // A restart waiting when the program ends stays undone.
    callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
    EXPECT_TRUE(callback->isRestartPending());
    const int restarts = client->restarts;
    theApp.controller()->shutdownServer();
    // Twice the longest wait, so the pending restart would have run if the shutdown had not
    // cancelled it.
    advanceMs(10000);
    EXPECT_EQ(client->restarts, restarts);
}

// A server that resets the connection: the loss and its code, on the real
// client.
TEST(KorvoReset, AResetConnectionShowsTheLossWithItsCode)
{
    // This test has no fixture: it sets and removes the work area itself and runs on real time
    // with the program's own client and callback.
    installFixedWorkArea();
    KorvoHarness h;
    testsupport::RawSocket listener = testsupport::RawSocket::listenOn();
    h.writeConnection(listener.port());
    ASSERT_TRUE(h.start());
    const auto* callback = dynamic_cast<const OSPOwadClientCB*>(theApp.clientCallback().get());
    ASSERT_TRUE(callback);
    testsupport::RawSocket peer;
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        // The connection is accepted inside the pumping, with a limit of 10 ms a try. A blocking
        // accept would stop the GUI thread, and the client's result would never be handled.
        if (!peer.valid()) peer = listener.accept(std::chrono::milliseconds(10));
        return peer.valid() && callback->isConnected() && showsLines();
    }));
    // No second connection: the restarts after the loss fail.
    listener.close();
    // The reset breaks the open connection abruptly, so the client reports a loss with a code and
    // not the orderly close that passes without a message.
    peer.reset();
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !h.messages.empty(); }));
    const auto& main = theApp._pMainWindow;
    ASSERT_TRUE(main->bigPanel());
    EXPECT_EQ(main->bigPanel()->getText(), korvotest::korvoText(32));
    EXPECT_EQ(main->bigPanel()->state(), 2);
    ASSERT_EQ(h.messages.size(), 1u);
    const std::string& message = h.messages[0];
    ASSERT_EQ(message.compare(0, korvotest::korvoText(143).size(), korvotest::korvoText(143)), 0) << message;
    // The number comes from the real client and is not fixed here: the rest of the message just
    // has to be a non-empty run of digits.
    const std::string code = message.substr(korvotest::korvoText(143).size());
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << message;
    h.shutdown();
    win::setDesktopMetricsProvider({});
}

TEST(KorvoLaunchChild, RecordsItsArguments)
{
    // In an ordinary run there is nothing to record and the test is skipped. It does its work when
    // the test further down has the program launch this same executable in the server's place.
    if (!testsupport::recordOpenArguments()) GTEST_SKIP() << "child mode only";
}

TEST_F(KorvoWindow, TheServerGetsItsOptionsAsAnArgumentVector)
{
    // A language with blanks stays one argument; the program's own
    // arguments follow the options.
    OisSettings s;
    s._sServerAddress = "127.0.0.1";
    s._nCommPort = testsupport::RawSocket::unusedPort();
    // Blanks and something that looks like an option. Were the command line put together as one
    // string and split again, this would arrive as three arguments.
    s._sLanguage = "EN -h x";
    s._nSerialPort = 3;
    s._nSensorId = 1;
    {
        std::ofstream os(h.configFile(), std::ios::binary | std::ios::trunc);
        save(os, BINARY_ARCHIVE, &s);
    }
    configured = true;
    char exe[4096];
    // This test executable plays the server. The call does not terminate the string, so the length
    // it returns is needed to build the path.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    h.setValue("ServerAppPath", std::string(exe, static_cast<std::size_t>(n)));
    // The filter makes the launched copy run the recording test alone. The second argument carries
    // quotes and blanks, which must arrive unchanged.
    theApp.m_lpCmdLine = {"--gtest_filter=KorvoLaunchChild.RecordsItsArguments", "a \"quoted\" one"};
    // The channel must be there before the launch, as the child reports its arguments through it.
    testsupport::OpenRecorderFifo fifo;
    start();
    callback->onConnection(false, oadi::CommDoor::ConnectionRefused);
    std::vector<std::string> arguments;
    // The child is a real process, so this waits up to 20 s of real time; the manual clock does
    // not move meanwhile.
    ASSERT_TRUE(fifo.wait(arguments, 20000));
    // The recorder leaves out the program and the first argument (-l).
    EXPECT_EQ(arguments, (std::vector<std::string>{"EN -h x", "-c", "3", "-p", std::to_string(s._nCommPort), "-s", "1",
                                                   "--gtest_filter=KorvoLaunchChild.RecordsItsArguments",
                                                   "a \"quoted\" one"}));
    // The same list is built directly, with no arguments of the program's own. It must end after
    // the sensor id, and the blank in the path must not split the first element.
    EXPECT_EQ(CTrovixApp::serverArguments("/opt/b d/Brevd", s, {}),
              (std::vector<std::string>{"/opt/b d/Brevd", "-l", "EN -h x", "-c", "3", "-p",
                                        std::to_string(s._nCommPort), "-s", "1"}))
        << "no trailing blank argument";
}

// ---- on a real display (xvfb-run -a ctest -L Xvfb) ----

// The windows of the program without a stored place open in the work area
// clear of its top-left corner, where other programs' top-most windows stand
// (the server's simulators there), and of the status window, top-most at the
// lower right: on a screen of 1280 x 1024 (a virtual display's) as on a large
// one.
TEST(KorvoWindowPlaces, WindowsWithoutAStoredPlaceOpenClearOfTheCornerAndOfTheStatusWindow)
{
    for (const QSize screen : {QSize(1280, 1024), QSize(1920, 1080)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()));
        // The size is captured by value, as the provider is called later, whenever the program
        // asks for the metrics.
        win::setDesktopMetricsProvider([screen] {
            win::DesktopMetrics m;
            m.screenWidth = screen.width();
            m.screenHeight = screen.height();
            m.workArea = win::DesktopRect{0, 0, screen.width(), screen.height()};
            return m;
        });
        {
            // The harness lives in an inner block, so the program has ended before the provider it
            // uses is removed.
            KorvoHarness h;
            h.writeConnection(testsupport::RawSocket::unusedPort());
            ASSERT_TRUE(h.start());
            theApp.client()->clearCB();
            theApp.client()->stop();
            const boost::shared_ptr<OSPCtrl> ctrl = OSPCtrl::getInstance();
            ASSERT_TRUE(ctrl);
            // As though connected: without a server these commands say so.
            ctrl->setServerConnected(true);
            const win::HWND tray = theApp._pMainWindow->getTrayReceiver()->m_hWnd;
            // The commands go to the receiver as though chosen from its menu, which opens the
            // windows by the program's normal way.
            for (const UINT command : {27u, 29u, 8u}) ::win::SendMessage(tray, WM_COMMAND, command, 0);
            testsupport::settleGui();
            const QRect status = mfc::detail::toQRect(korvotest::windowRectOf(theApp._pMainWindow->m_hWnd));
            ASSERT_TRUE(win::IsWindowVisible(theApp._pMainWindow->m_hWnd)) << "no tray: the status window stays";
            // The server's simulated probe window (380 x 230) and sensor
            // window (436 x 184) there.
            const QRect corner(0, 0, 436, 230);
            // The windows that may be missing are entered as null. The assertion in the loop then
            // reports them by name, where reading their handle would crash.
            const struct {
                const char* name;
                win::HWND hwnd;
            } windows[] = {
                {"tip database", ctrl->tipDBWindow()->m_hWnd},
                {"rigid-body database", ctrl->stiffsetDBWindow()->m_hWnd},
                {"settings", ctrl->settingsWindow()->m_hWnd},
                {"about box", aboutBox() ? aboutBox()->m_hWnd : nullptr},
                {"reference selection", ctrl->selectRefDialog() ? ctrl->selectRefDialog()->m_hWnd : nullptr},
            };
            for (const auto& w : windows) {
                SCOPED_TRACE(w.name);
                ASSERT_TRUE(w.hwnd);
                const QRect r = mfc::detail::toQRect(korvotest::windowRectOf(w.hwnd));
                // Three conditions on each window: completely on the screen, off the corner and
                // off the status window. Touching edges do not count as an overlap.
                EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(r)) << show(korvotest::windowRectOf(w.hwnd));
                EXPECT_FALSE(r.intersects(corner)) << show(korvotest::windowRectOf(w.hwnd));
                EXPECT_FALSE(r.intersects(status)) << show(korvotest::windowRectOf(w.hwnd));
            }
        }
        win::setDesktopMetricsProvider({});
    }
}

TEST(MainWindowXvfb, TheWindowIsMappedInTheLowerRightCornerAndRightClicksOpenTheMenu)
{
    // Takes the metrics from the real display, so the expected position is computed from the
    // screen and not from constants.
    mfc::followPrimaryScreen();
    KorvoHarness h;
    h.writeConnection(testsupport::RawSocket::unusedPort());
    ASSERT_TRUE(h.start());
    theApp.client()->clearCB();
    theApp.client()->stop();
    const auto main = theApp._pMainWindow;
    ASSERT_TRUE(main);
    testsupport::settleGui();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen->availableGeometry();
    // The right and bottom of a QRect are its last pixels, hence the + 1 to get the edge. On a
    // free area of 1280 x 1024 this gives (780, 694)-(1280, 994): 500 x 300, with 30 pixels left
    // below.
    EXPECT_EQ(show(korvotest::windowRectOf(main->m_hWnd)), show({work.right() + 1 - 500, work.bottom() + 1 - 330, work.right() + 1,
                                                   work.bottom() + 1 - 30}));
    QWidget* widget = mfc::detail::widgetOf(main->m_hWnd);
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isVisible());
    // Mapped where asked: the whole screen shows the big panel's white there.
    bool mapped = false;
    // The window system maps and paints at its own pace, so the screen is looked at up to 50 times
    // until the window is there.
    for (int i = 0; i < 50 && !mapped; ++i) {
        testsupport::settleGui();
        const QImage all = screen->grabWindow(0).toImage();
        testsupport::saveScreenshot(all, "screen");
        // The sample point is in the middle of the panel's width but 8 pixels below its top, clear
        // of the frame and above the centred text.
        win::RECT panel = korvotest::windowRectOf(main->bigPanel()->m_hWnd);
        mapped = pixelAt(all, (panel.left + panel.right) / 2, panel.top + 8) == RGB(255, 255, 255) &&
                 widget->geometry().topLeft() == QPoint(work.right() + 1 - 500, work.bottom() + 1 - 330);
    }
    EXPECT_TRUE(mapped);

    // Without a tray host the icon is recorded and the window stays shown.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(main->hasTrayIcon());
        ASSERT_EQ(mfc::trayIcons().size(), 1u);
        EXPECT_FALSE(mfc::trayIcons()[0].shown);
    }
    std::vector<win::HWND> owners;
    mfc::setPopupMenuResponder([&](const mfc::PopupMenuRequest& r) {
        owners.push_back(r.owner);
        return 0u;
    });
    testsupport::InputDriver().click(main->m_hWnd, {100, 100}, Qt::RightButton);
    // Removed before the test returns, because the responder holds a reference to the local list.
    mfc::setPopupMenuResponder(nullptr);
    EXPECT_EQ(owners, std::vector<win::HWND>{main->getTrayReceiver()->m_hWnd});
    win::setDesktopMetricsProvider({});
}

}  // namespace
