#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include "devices/mockpanel/DropFileDlg.h"
#include "platform/mfc/Gui.h"
#include "platform/mfc/Windows.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/components/tools/CustomButton.h"

using namespace win;

namespace {

LOGFONT systemFont()
{
    LOGFONT lf{};
    GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
    return lf;
}

SIZE textSize(HWND hwnd, const std::string& text)
{
    const LOGFONT lf = systemFont();
    SIZE s{};
    int w = 0, h = 0;
    computeTextSize(hwnd, text, &lf, w, h);
    s.cx = w;
    s.cy = h;
    return s;
}

SIZE clientSize(HWND hwnd)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// The pixel at a client point of a top-level window.
COLORREF clientPixel(HWND hwnd, const QImage& image, int x, int y)
{
    POINT p{x, y};
    ClientToScreen(hwnd, &p);
    RECT wr;
    GetWindowRect(hwnd, &wr);
    return testsupport::pixelAt(image, p.x - wr.left, p.y - wr.top);
}

void drop(HWND hwnd, const std::vector<std::string>& paths)
{
    ASSERT_TRUE(mfc::dropFiles(hwnd, paths));
    testsupport::settleGui();
}

struct Receiver : DropFileDlgCB {
    std::vector<std::string> dropped;
    int bad = 0;
    std::unique_ptr<DropFileDlg>* discard = nullptr;
    void onDropped(std::string path) override
    {
        dropped.push_back(path);
        if (discard) discard->reset();
    }
    void onBadDrop() override { ++bad; }
};

struct DropWindows : ::testing::Test {
    DropWindows()
    {
        testsupport::writeFile(a, "a");
        testsupport::writeFile(b, "b");
    }
    testsupport::TempDir dir;
    std::string a = dir / "a.spd", b = dir / "b.spd";
};

}  // namespace

TEST_F(DropWindows, DropFileWindowLooksAsAsked)
{
    DropFileDlg dlg;
    HWND hwnd = dlg.GetHandle();
    char title[64] = {};
    GetWindowText(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Drop Probe Data Simulation File here");
    EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_SYSMENU);
    EXPECT_TRUE(IsWindowVisible(hwnd));
    const SIZE text = textSize(hwnd, "Drop Probe Data Simulation File here");
    RECT wr;
    GetWindowRect(hwnd, &wr);
    EXPECT_EQ(wr.right - wr.left, text.cx + 70);
    EXPECT_EQ(wr.bottom - wr.top, 4 * text.cy + 100);

    const QImage image = testsupport::grabWindow(hwnd);
    testsupport::saveScreenshot(image);
    const SIZE c = clientSize(hwnd);
    for (POINT p : {POINT{2, 2}, POINT{c.cx - 3, c.cy - 3}, POINT{c.cx / 2, 5}})
        EXPECT_EQ(clientPixel(hwnd, image, p.x, p.y), RGB(255, 90, 90)) << p.x << "," << p.y;
    for (POINT p : {POINT{12, 12}, POINT{c.cx / 2, c.cy / 2}, POINT{c.cx - 13, c.cy - 13}})
        EXPECT_EQ(clientPixel(hwnd, image, p.x, p.y), RGB(221, 227, 228)) << p.x << "," << p.y;
    EXPECT_EQ(clientPixel(hwnd, image, 10, c.cy / 2), RGB(0, 0, 0));

    dlg.show(false);
    EXPECT_FALSE(IsWindowVisible(hwnd));
    dlg.show(true);
    EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(DropWindows, DropFileWindowReportsGoodAndBadDrops)
{
    DropFileDlg dlg;
    auto cb = std::make_shared<Receiver>();
    dlg.setCB(cb);
    drop(dlg.GetHandle(), {a});
    EXPECT_EQ(cb->dropped, std::vector<std::string>{a});
    EXPECT_EQ(dlg.lastDroppedPath(), a);

    // Several files: refused once, the last path kept.
    drop(dlg.GetHandle(), {a, b});
    EXPECT_EQ(cb->bad, 1);
    EXPECT_EQ(dlg.lastDroppedPath(), a);

    // A folder or a missing file: refused and the path cleared.
    for (const std::string& path : {dir.path.string(), dir / "missing.spd"}) {
        SCOPED_TRACE(path);
        drop(dlg.GetHandle(), {b});
        ASSERT_EQ(dlg.lastDroppedPath(), b);
        const int before = cb->bad;
        drop(dlg.GetHandle(), {path});
        EXPECT_EQ(cb->bad, before + 1);
        EXPECT_EQ(dlg.lastDroppedPath(), "");
    }
    EXPECT_EQ(cb->dropped, (std::vector<std::string>{a, b, b}));
}

TEST_F(DropWindows, DropWithoutReceiverDoesNothing)
{
    DropFileDlg dlg;
    drop(dlg.GetHandle(), {a});
    EXPECT_EQ(dlg.lastDroppedPath(), a);
    drop(dlg.GetHandle(), {a, b});
    EXPECT_TRUE(IsWindow(dlg.GetHandle()));
}

TEST_F(DropWindows, ReceiverMayDiscardTheWindowInsideOnDropped)
{
    auto dlg = std::make_unique<DropFileDlg>();
    auto cb = std::make_shared<Receiver>();
    cb->discard = &dlg;
    dlg->setCB(cb);
    HWND hwnd = dlg->GetHandle();
    drop(hwnd, {a});
    EXPECT_EQ(dlg, nullptr);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(cb->dropped, std::vector<std::string>{a});
}

TEST_F(DropWindows, CopiesShareTheWindowAndTheLastOneDestroysIt)
{
    auto first = std::make_unique<DropFileDlg>();
    auto cb = std::make_shared<Receiver>();
    first->setCB(cb);
    HWND hwnd = first->GetHandle();
    {
        DropFileDlg copy(*first);
        EXPECT_EQ(copy.GetHandle(), hwnd);
    }
    EXPECT_TRUE(IsWindow(hwnd));
    // The window still reports to its remaining owner.
    drop(hwnd, {a});
    EXPECT_EQ(cb->dropped, std::vector<std::string>{a});
    first.reset();
    EXPECT_FALSE(IsWindow(hwnd));
}

namespace {

int goClicks = 0;
std::vector<std::string> goDrops;
void onGo() { ++goClicks; }
void onGoDrop(std::string path) { goDrops.push_back(path); }

struct DropAndGo : DropWindows {
    DropAndGo()
    {
        goClicks = 0;
        goDrops.clear();
    }
    // The button's rectangle in the window's client coordinates.
    static RECT buttonRect(const DropAndGoDlg& dlg)
    {
        RECT r;
        GetWindowRect(dlg.GetButtonHandle(), &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ScreenToClient(dlg.GetHandle(), &tl);
        ScreenToClient(dlg.GetHandle(), &br);
        return RECT{tl.x, tl.y, br.x, br.y};
    }
    static void expectButtonCentredAtTheBottom(const DropAndGoDlg& dlg)
    {
        const RECT b = buttonRect(dlg);
        const SIZE c = clientSize(dlg.GetHandle());
        EXPECT_EQ(b.left, c.cx / 2 - (b.right - b.left) / 2);
        EXPECT_EQ(b.bottom, c.cy - 10);
    }
};

}  // namespace

TEST_F(DropAndGo, LaysItselfOutAroundItsTexts)
{
    DropAndGoDlg dlg;
    HWND hwnd = dlg.GetHandle();
    char title[64] = {};
    GetWindowText(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Do what you're doomed to !");
    EXPECT_EQ(dlg.message(), "Rien");
    EXPECT_TRUE(IsWindowVisible(hwnd));
    expectButtonCentredAtTheBottom(dlg);

    const std::string widest = "a line wider than the window's title, by far";
    dlg.setMsgs("short\n" + widest + "\nmid line", "Go");
    const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    const RECT button = buttonRect(dlg);
    const SIZE line = textSize(hwnd, widest);
    SIZE c = clientSize(hwnd);
    EXPECT_EQ(c.cx, 2 * bx + 20 + line.cx);
    EXPECT_EQ(c.cy, 2 * by + 20 + (button.bottom - button.top) + 3 * line.cy);
    expectButtonCentredAtTheBottom(dlg);

    // Empty texts keep both; a longer button text only moves the button.
    dlg.setMsgs("", "");
    EXPECT_EQ(clientSize(hwnd).cx, c.cx);
    EXPECT_EQ(dlg.message(), "short\n" + widest + "\nmid line");
    dlg.setMsgs("", "A much longer button text");
    expectButtonCentredAtTheBottom(dlg);
    dlg.setMsgs("x", "");
    c = clientSize(hwnd);
    EXPECT_EQ(c.cx, 2 * bx + 20 + std::max(textSize(hwnd, title).cx, buttonRect(dlg).right - buttonRect(dlg).left));
    expectButtonCentredAtTheBottom(dlg);
}

TEST_F(DropAndGo, GroundAndMessageByPixels)
{
    DropAndGoDlg dlg;
    HWND hwnd = dlg.GetHandle();
    dlg.setMsgs("WWWW\nMMMM", "");
    const QImage image = testsupport::grabWindow(hwnd);
    testsupport::saveScreenshot(image);
    const SIZE c = clientSize(hwnd);
    EXPECT_EQ(clientPixel(hwnd, image, 3, 3), RGB(180, 255, 220));
    EXPECT_EQ(clientPixel(hwnd, image, c.cx - 4, c.cy - 4), RGB(180, 255, 220));
    EXPECT_EQ(clientPixel(hwnd, image, 12, c.cy / 2), RGB(221, 227, 228));
    int orange = 0;
    const SIZE text = textSize(hwnd, "WWWW\nMMMM");
    for (int y = 10; y < 10 + text.cy; ++y)
        for (int x = 10; x < c.cx - 10; ++x)
            if (clientPixel(hwnd, image, x, y) == RGB(255, 153, 0)) ++orange;
    EXPECT_GT(orange, 20);
}

TEST_F(DropAndGo, ClickAndDropReachTheCallbacks)
{
    DropAndGoDlg dlg;
    HWND hwnd = dlg.GetHandle();
    // No callbacks yet: nothing happens.
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(dlg.GetButtonHandle()));
    drop(hwnd, {a});
    EXPECT_EQ(dlg.lastDroppedPath(), a);

    dlg.setCB_onGo(&onGo);
    dlg.setCB_onFileDropped(&onGoDrop);
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(dlg.GetButtonHandle()));
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(0, 1), reinterpret_cast<LPARAM>(dlg.GetButtonHandle()));
    EXPECT_EQ(goClicks, 1);

    drop(hwnd, {b});
    drop(hwnd, {a, b});  // silent, the path kept
    EXPECT_EQ(dlg.lastDroppedPath(), b);
    drop(hwnd, {dir.path.string()});  // silent, the path cleared
    EXPECT_EQ(dlg.lastDroppedPath(), "");
    EXPECT_EQ(goDrops, std::vector<std::string>{b});
}

TEST_F(DropAndGo, CopiesShareWindowAndButton)
{
    auto first = std::make_unique<DropAndGoDlg>();
    HWND hwnd = first->GetHandle(), button = first->GetButtonHandle();
    {
        DropAndGoDlg copy(*first);
        EXPECT_EQ(copy.GetHandle(), hwnd);
        EXPECT_EQ(copy.GetButtonHandle(), button);
    }
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindow(button));
    first->setCB_onGo(&onGo);
    SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(0, 0), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(goClicks, 1);
    first.reset();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(button));
}
