/*
 * Checks the log console and the progress bar in real windows, by reading their text, styles,
 * sizes and pixels. The console tests write to the standard streams or to temporary files and read
 * back the text of the edit window. The progress bar tests count coloured pixels along one line of
 * the bar. Several tests replace process-wide state, such as the desktop metrics, the window
 * classes, the stream buffers or the injected failures, and it has to be put back so that the next
 * test starts from the normal state.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fstream>
#include <iostream>

#include "platform/mfc/Windows.h"
#include "platform/win/Desktop.h"
#include "platform/win/Faults.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/components/tools/LogDlg.h"
#include "ui/components/tools/ProgressBar.h"
#include "ui/components/tools/ToolsLibrary.h"
#include "ui/components/tools/UIToolsError.h"

namespace {

std::string consoleText(HWND edit)
{
    const int n = GetWindowTextLength(edit);
    // One character more than the text, as GetWindowText also writes a terminating zero; the
    // resize below drops it again. An empty window gives n = 0 and an empty string.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowText(edit, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

void useWorkArea(int width, int height)
{
    // The sizes are captured by value because the provider is called after this function has
    // returned. It stays in force until an empty provider is set.
    win::setDesktopMetricsProvider([=] {
        win::DesktopMetrics m;
        m.screenWidth = width;
        m.screenHeight = height;
        m.workArea = {0, 0, width, height};
        return m;
    });
}

// A console of the library's module with a 16-pixel font.
struct Console {
    LogDlg dlg{uitools::moduleInstance(), -16};
    std::string text() const { return consoleText(dlg.editWindow()); }
};

// The size in pixels of a text in the edit window's font.
SIZE editExtent(HWND edit, const std::string& line)
{
    HDC dc = GetDC(edit);
    // A fresh device context has the system font selected, which would give other sizes than the
    // edit window shows. The old object goes back in before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(edit, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32(dc, line.c_str(), static_cast<int>(line.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    return size;
}

// The rectangle in which the edit control lays out its text. It gets smaller when a scroll bar
// appears.
RECT formattingRect(HWND edit)
{
    RECT r{};
    SendMessage(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
    return r;
}

bool hasStyle(HWND hwnd, DWORD bit)
{
    return (static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & bit) != 0;
}

}  // namespace

TEST(LogDlg, SizeFollowsTheWorkArea)
{
    // The size does not follow one factor: width 1200 gives 1080, while 1500 and 1600 both give
    // 1500. Height 900 and height 300 both give 300, but 250 gives 50.
    struct Case {
        int workWidth, workHeight, width, height;
    } cases[] = {{1200, 900, 1080, 300}, {1600, 250, 1500, 50}, {1500, 300, 1500, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.workWidth) + "x" + std::to_string(c.workHeight));
        // Must come before the console is built, as the window is measured right after
        // construction.
        useWorkArea(c.workWidth, c.workHeight);
        Console console;
        RECT r{};
        GetWindowRect(console.dlg.mainWindow(), &r);
        EXPECT_EQ(r.right - r.left, c.width);
        EXPECT_EQ(r.bottom - r.top, c.height);
        EXPECT_TRUE(hasStyle(console.dlg.mainWindow(), WS_CAPTION));
        EXPECT_FALSE(console.dlg.isVisible());
    }
    // The provider outlives the test unless it is removed here.
    win::setDesktopMetricsProvider({});
}

// Text reaches the console at a line feed, at sync and at 510 characters,
// from both standard streams; stopping restores the streams.
TEST(LogDlg, StandardStreamsReachTheConsoleWhileLogging)
{
    // Taken before any logging, so that the checks after stopLog and after destruction have the
    // original buffers to compare with.
    std::streambuf* narrow = std::cout.rdbuf();
    std::wstreambuf* wide = std::wcout.rdbuf();
    {
        Console console;
        SetWindowText(console.dlg.editWindow(), "old");
        console.dlg.startLog();
        EXPECT_EQ(console.text(), "");
        std::cout << "abc";
        // Pending window work is done before each reading. That also matters where nothing is
        // expected, since text that only arrives late would otherwise go unnoticed.
        testsupport::settleGui();
        EXPECT_EQ(console.text(), "");
        std::cout << "\n";
        testsupport::settleGui();
        EXPECT_EQ(console.text(), "abc\r\n");
        std::cout << "def";
        testsupport::settleGui();
        EXPECT_EQ(console.text(), "abc\r\n");
        std::cout.flush();
        testsupport::settleGui();
        EXPECT_EQ(console.text(), "abc\r\ndef");
        std::wcout << L"w\u00e9" << std::endl;
        testsupport::settleGui();
        // The line feed becomes CR LF and the accented wide character a single byte, 0xE9. It
        // follows "def" directly, as both streams write to the same console.
        EXPECT_EQ(console.text(), "abc\r\ndefw\xe9\r\n");

        console.dlg.startLog();  // already on: nothing cleared
        EXPECT_EQ(console.text(), "abc\r\ndefw\xe9\r\n");
        console.dlg.clean();
        // Both streams were flushed before, so counting starts at zero: 509 characters stay in the
        // buffer and one more makes the 510 that send them on.
        const std::string block(509, 'x');
        std::cout << block;
        testsupport::settleGui();
        EXPECT_EQ(console.text(), "");
        std::cout << 'y';  // the 510th
        testsupport::settleGui();
        EXPECT_EQ(console.text(), block + "y");

        console.dlg.stopLog();
        EXPECT_FALSE(console.dlg.isLogging());
        EXPECT_EQ(std::cout.rdbuf(), narrow);
        EXPECT_EQ(std::wcout.rdbuf(), wide);
        console.dlg.startLog();
        EXPECT_EQ(console.text(), "");  // a fresh start clears
        EXPECT_NE(std::cout.rdbuf(), narrow);
    }
    // Destroyed while logging: the streams are back.
    EXPECT_EQ(std::cout.rdbuf(), narrow);
    EXPECT_EQ(std::wcout.rdbuf(), wide);
}

TEST(LogDlg, ViewFileShowsEveryLineWithCrLfOrTheErrorText)
{
    testsupport::TempDir dir;
    {
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before it is read. Binary mode keeps the mix of line ends exactly as written.
        std::ofstream(dir / "log.txt", std::ios::binary) << "one\r\ntwo\nthree";
    }
    Console console;
    console.dlg.startLog();
    console.dlg.viewFile(dir / "log.txt");
    EXPECT_FALSE(console.dlg.isLogging());
    // Each line ends in CR LF, whatever its end in the file, and the last one gets it too although
    // the file has none there.
    EXPECT_EQ(console.text(), "one\r\ntwo\r\nthree\r\n");
    // Logging is switched on again to show that viewFile stops it even when the file cannot be
    // opened.
    console.dlg.startLog();
    console.dlg.viewFile(dir / "missing.txt");
    EXPECT_EQ(console.text(), "Error while loading Log file");
    EXPECT_FALSE(console.dlg.isLogging());
    console.dlg.viewFile(dir.path.string());  // a folder cannot be read
    EXPECT_EQ(console.text(), "Error while loading Log file");
}

// A bar shows once the text is two pixels larger than the formatting
// rectangle, never at one.
TEST(LogDlg, ScrollBarsAppearOnePixelPastTheFormattingRectangle)
{
    testsupport::TempDir dir;
    const std::string line(40, 'M');
    {
        std::ofstream file(dir / "lines.txt");
        for (int i = 0; i < 6; ++i) file << line << "\n";
    }
    Console console;
    HWND main = console.dlg.mainWindow(), edit = console.dlg.editWindow();
    console.dlg.viewFile(dir / "lines.txt");
    const SIZE one = editExtent(edit, line);
    // Six lines are counted, although the text ends with a line feed and so leaves an empty line
    // after them.
    const int widest = one.cx, textHeight = 6 * one.cy;
    ASSERT_GT(widest, 100);
    // Window size for a formatting rectangle of the wanted size.
    // A shown bar takes its room from the rectangle afterwards.
    auto sizeFor = [&](int formatWidth, int formatHeight, bool hBar, bool vBar) {
        // The window is first made 200 pixels larger than the text in both directions, so that no
        // bar takes room while the difference is measured. If the window were then 600 wide and
        // the rectangle 570, dx would be 30, and a rectangle of 400 would need a window of 430.
        SetWindowPos(main, nullptr, 0, 0, widest + 200, textHeight + 200, SWP_NOZORDER);
        const RECT big = formattingRect(edit);
        RECT w{};
        GetWindowRect(main, &w);
        const int dx = (w.right - w.left) - (big.right - big.left);
        const int dy = (w.bottom - w.top) - (big.bottom - big.top);
        SetWindowPos(main, nullptr, 0, 0, formatWidth + dx, formatHeight + dy, SWP_NOZORDER);
        testsupport::settleGui();
        const RECT r = formattingRect(edit);
        // A vertical bar takes width and a horizontal one height, so each dimension is checked
        // only when the bar that would reduce it is not expected.
        if (!vBar) {
            EXPECT_EQ(r.right - r.left, formatWidth);
        }
        if (!hBar) {
            EXPECT_EQ(r.bottom - r.top, formatHeight);
        }
    };
    // A value of 50 means room to spare: that side is made 50 pixels larger than the text. The
    // other values make it smaller by that many pixels, so each case tests one direction at a
    // time.
    struct Case {
        int widthShort, heightShort;
        bool hBar, vBar;
    } cases[] = {{1, 50, false, false}, {2, 50, true, false}, {50, 1, false, false}, {50, 2, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.widthShort) + "/" + std::to_string(c.heightShort));
        // A rectangle "short" pixels smaller than the text.
        sizeFor(c.widthShort == 50 ? widest + 50 : widest - c.widthShort,
                c.heightShort == 50 ? textHeight + 50 : textHeight - c.heightShort, c.hBar, c.vBar);
        EXPECT_EQ(hasStyle(edit, WS_HSCROLL), c.hBar);
        EXPECT_EQ(hasStyle(edit, WS_VSCROLL), c.vBar);
    }
}

TEST(LogDlg, ClientAreaIsBlueAndTheConsoleIsShown)
{
    useWorkArea(800, 600);
    Console console;
    // The console got its size when it was built, so the provider can go at once and is not left
    // behind if a check fails.
    win::setDesktopMetricsProvider({});
    console.dlg.setTitleBarText("Console test");
    console.dlg.showIt(true);
    EXPECT_TRUE(console.dlg.isVisible());
    console.dlg.startLog();
    std::cout << "Tracker started\nCameras: 2\n";
    testsupport::settleGui();
    // Narrow the edit window so that the console's own fill shows beside it.
    RECT client{};
    GetClientRect(console.dlg.mainWindow(), &client);
    // The edit window now covers only the left half, and the invalidation below has the uncovered
    // half filled again.
    SetWindowPos(console.dlg.editWindow(), nullptr, 0, 0, client.right / 2, client.bottom, SWP_NOZORDER);
    InvalidateRect(console.dlg.mainWindow(), nullptr, TRUE);
    const QImage shot = testsupport::grabWindow(console.dlg.mainWindow());
    testsupport::expectMatchesReference(shot, "console", {0, 8});
    ASSERT_FALSE(shot.isNull());
    POINT origin{0, 0};
    ClientToScreen(console.dlg.mainWindow(), &origin);
    RECT window{};
    GetWindowRect(console.dlg.mainWindow(), &window);
    // The grabbed image includes the caption and borders, so client positions have to be moved by
    // this offset.
    const int ox = origin.x - window.left, oy = origin.y - window.top;
    int blue = 0, total = 0;
    // Samples every seventh pixel of the right half and stays 2 pixels away from its edges. The
    // check on total below keeps the test from passing with no samples, when 0 would equal 0.
    for (int y = oy + 2; y < oy + client.bottom - 2; y += 7)
        for (int x = ox + client.right / 2 + 2; x < ox + client.right - 2; x += 7) {
            ++total;
            blue += testsupport::pixelAt(shot, x, y) == RGB(0, 0, 192);
        }
    EXPECT_GT(total, 100);
    EXPECT_EQ(blue, total);
    console.dlg.showIt(false);
    EXPECT_FALSE(console.dlg.isVisible());
}

TEST(LogDlg, ClassRegistrationFailuresThrow)
{
    struct Case {
        const char* name;
        // A number that the error text must contain, besides the name LogDlg.
        int line;
        bool registerFails;
        DWORD infoError;
    } cases[] = {{"query", 32, false, 5}, {"register", 48, true, 1411}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Consoles built earlier have registered the class, so it is removed to make the
        // constructor query and register it anew.
        UnregisterClass("LogDlgClass", uitools::moduleInstance());
        // With 5 the query itself ends the construction. With 1411 the constructor goes on to
        // register the class, and the second injected failure stops it there.
        win::injectFailure(win::WinCall::GetClassInfo, c.infoError);
        if (c.registerFails) win::injectFailure(win::WinCall::RegisterClass, 8);
        try {
            LogDlg dlg(uitools::moduleInstance(), -16);
            ADD_FAILURE() << "no error";
        } catch (const UIToolsError& e) {
            EXPECT_THAT(e.what(), ::testing::HasSubstr("LogDlg"));
            EXPECT_THAT(e.what(), ::testing::HasSubstr(std::to_string(c.line)));
            EXPECT_NE(errorMessage(e), "");
        }
        // Runs whether or not the error came, so that no failure is carried into the next case or
        // into the console built at the end.
        win::clearInjectedFailures();
    }
    Console console;  // and the class works again
    EXPECT_TRUE(IsWindow(console.dlg.mainWindow()));
}

// Range 0..100 on a 101-pixel bar: 50 pixels of the front colour at 50.
TEST(ProgressBar, FillsInProportionAndClamps)
{
    testsupport::HandlerWindow parent(200, 60);
    // Not deleted here: the bar goes away with its parent window, as the next test shows.
    auto* bar = new ProgressBar(parent.hwnd(), 10, 10, 101, 20, 0, 100);
    ASSERT_NE(bar->m_hWnd, nullptr);
    // The fill starts under the frame's left column.
    auto filled = [&] {
        // The frame hides column 0, so the count runs from 1 and adds the hidden column again if
        // anything is filled. At position 50 columns 1 to 49 are red, which makes 49 + 1 = 50; at
        // 100 it is 99 + 1. An empty bar stays at 0.
        const QImage shot = testsupport::grabWindow(bar->m_hWnd);
        int n = 0;
        for (int x = 1; x < shot.width() - 1; ++x) n += testsupport::pixelAt(shot, x, 10) == RGB(255, 0, 0);
        return n == 0 ? 0 : n + 1;
    };
    // Positions outside the range are moved to its nearer end: -20 to 0 and 250 to 100.
    struct Case {
        int set, pos, pixels;
    } cases[] = {{50, 50, 50}, {0, 0, 0}, {-20, 0, 0}, {100, 100, 100}, {250, 100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        bar->SetPos(c.set);
        EXPECT_EQ(bar->GetPos(), c.pos);
        EXPECT_EQ(filled(), c.pixels);
    }
    bar->SetPos(50);
    QImage shot = testsupport::grabWindow(bar->m_hWnd);
    EXPECT_EQ(testsupport::pixelAt(shot, 0, 10), RGB(0, 0, 0));    // frame
    EXPECT_EQ(testsupport::pixelAt(shot, 100, 10), RGB(0, 0, 0));  // frame
    EXPECT_EQ(testsupport::pixelAt(shot, 49, 10), RGB(255, 0, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 50, 10), RGB(255, 255, 255));
    testsupport::saveScreenshot(testsupport::grabWindow(parent.hwnd()), "red");

    // Colours set now show at the next paint.
    bar->SetFrontColor(RGB(0, 128, 0));
    bar->SetBackColor(RGB(0, 0, 255));
    // The colour setters are not relied on to repaint, so the bar is invalidated before the grab.
    InvalidateRect(bar->m_hWnd, nullptr, FALSE);
    shot = testsupport::grabWindow(bar->m_hWnd);
    EXPECT_EQ(testsupport::pixelAt(shot, 25, 10), RGB(0, 128, 0));
    EXPECT_EQ(testsupport::pixelAt(shot, 75, 10), RGB(0, 0, 255));
    testsupport::saveScreenshot(testsupport::grabWindow(parent.hwnd()), "green");
}

TEST(ProgressBar, EmptyRangeAndDeletionWithTheParent)
{
    int destroyed = 0;
    // Counts destructor calls in a variable of the test, which outlives the parent window and can
    // still be read afterwards.
    struct Counting : ProgressBar {
        int* count;
        Counting(HWND parent, int* c) : ProgressBar(parent, 0, 0, 50, 10, 5, 5), count(c) {}
        ~Counting() override { ++*count; }
    };
    {
        testsupport::HandlerWindow parent(100, 40);
        auto* bar = new Counting(parent.hwnd(), &destroyed);
        // The range is 5 to 5, so any position ends up at 5. Its length of zero must not upset the
        // fill computation, and the bar stays empty inside its frame.
        bar->SetPos(9);
        EXPECT_EQ(bar->GetPos(), 5);
        const QImage shot = testsupport::grabWindow(bar->m_hWnd);
        EXPECT_EQ(testsupport::pixelAt(shot, 25, 5), RGB(255, 255, 255));
        EXPECT_EQ(testsupport::pixelAt(shot, 0, 5), RGB(0, 0, 0));
    }
    // Exactly one: closing the parent deletes the bar, and does so only once.
    EXPECT_EQ(destroyed, 1);
    // Without a class, the bar has no window and acts on nothing.
    UnregisterClass("ProgressBarClass", uitools::moduleInstance());
    win::injectFailure(win::WinCall::GetClassInfo, 1411);
    win::injectFailure(win::WinCall::RegisterClass, 8);
    testsupport::HandlerWindow parent(100, 40);
    // May live on the stack because it never gets a window, and so is not deleted along with one.
    // Both the query and the registration fail while it is built.
    ProgressBar orphan(parent.hwnd(), 0, 0, 50, 10, 0, 10);
    win::clearInjectedFailures();
    EXPECT_EQ(orphan.m_hWnd, nullptr);
    orphan.SetPos(4);
    orphan.Show(true);
    orphan.doUpdateWindow();
    // The position is kept in the object and works without a window.
    EXPECT_EQ(orphan.GetPos(), 4);
}
