#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/GuiTestSupport.h"
#include "ui/components/tools/ImageZoom.h"
#include "ui/components/tools/StatusProgressBar.h"

namespace {

// The application's main frame with a status bar of two panes.
struct FrameFixture {
    CWinApp* app = AfxGetApp();
    std::unique_ptr<CWinApp> own;
    CFrameWnd frame;
    CStatusBar bar;
    FrameFixture()
    {
        if (!app) {
            own = std::make_unique<CWinApp>("StatusProgressBarTest");
            app = own.get();
        }
        frame.Create(nullptr, "frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 200});
        bar.Create(&frame);
        const UINT ids[2] = {0, 1};
        bar.SetIndicators(ids, 2);
        bar.SetPaneText(0, "pane zero");
        bar.SetPaneText(1, "one");
        app->m_pMainWnd = &frame;
    }
    ~FrameFixture() { app->m_pMainWnd = nullptr; }
    CRect pane(int i)
    {
        CRect r;
        bar.GetItemRect(i, &r);
        return r;
    }
    CRect placeOf(CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        bar.ScreenToClient(&r);
        return r;
    }
    LONG width(const char* text)
    {
        CClientDC dc(&bar);
        HGDIOBJ old = SelectObject(dc.m_hDC, reinterpret_cast<HGDIOBJ>(bar.SendMessage(WM_GETFONT)));
        SIZE s{};
        GetTextExtentPoint32(dc.m_hDC, text, static_cast<int>(std::strlen(text)), &s);
        SelectObject(dc.m_hDC, old);
        return s.cx;
    }
};

TEST(StatusProgressBar, FillsItsShareOfThePane)
{
    FrameFixture f;
    ASSERT_EQ(CProgressBar::GetStatusBar(), &f.bar);
    const CRect p0 = f.pane(0);
    ASSERT_GT(p0.Width(), 100);
    const LONG d = p0.Height() / 10;

    {
        CProgressBar full("", 100, 100, FALSE, 0);
        ASSERT_NE(full.m_hWnd, nullptr);
        EXPECT_EQ(f.placeOf(full), CRect(p0.left, p0.top + d, p0.right, p0.bottom - d));
    }

    CProgressBar half("Loading", 50, 100, TRUE, 0);
    const LONG left = p0.left + f.width("Loading") + 4 * f.width(" ");
    const CRect got = f.placeOf(half);
    EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
              std::vector<LONG>({left, p0.top + d, p0.right - (p0.right - left) / 2, p0.bottom - d}));
    EXPECT_EQ(half.SetPos(40), 0);
    EXPECT_EQ(half.StepIt(), 40);
    EXPECT_EQ(half.OffsetPos(5), 41);
    EXPECT_EQ(half.SetBarColour(RGB(0, 200, 0)), CLR_DEFAULT);
    EXPECT_EQ(half.SetBarColour(RGB(0, 100, 0)), RGB(0, 200, 0));
    EXPECT_TRUE(half.SetText("Saving the project"));
    EXPECT_STREQ(f.bar.GetPaneText(0), "Saving the project");
    testsupport::saveScreenshot(testsupport::grabWindow(f.frame.m_hWnd));

    // The bar shows on the status bar: 46 % of it in the bar colour.
    const QImage shot = testsupport::grabWindow(f.bar.m_hWnd);
    const CRect now = f.placeOf(half);
    const int y = now.CenterPoint().y;
    int filled = 0;
    for (int x = now.left; x < now.right; ++x) filled += testsupport::pixelAt(shot, x, y) == RGB(0, 100, 0);
    EXPECT_NEAR(filled, now.Width() * 46 / 100, 3);
    EXPECT_EQ(testsupport::pixelAt(shot, now.left + now.Width() / 5, y), RGB(0, 100, 0));
    EXPECT_NE(testsupport::pixelAt(shot, now.right - now.Width() / 5, y), RGB(0, 100, 0));
}

TEST(StatusProgressBar, ClearRestoresThePaneText)
{
    FrameFixture f;
    {
        CProgressBar zero("Working", 100, 10, FALSE, 0);
        CProgressBar one("Copying", 100, 10, FALSE, 1);
        zero.SetPos(3);
        one.SetPos(3);
        EXPECT_STREQ(f.bar.GetPaneText(1), "Copying");
        zero.Clear();
        one.Clear();
        EXPECT_FALSE(zero.GetStyle() & WS_VISIBLE);
        EXPECT_STREQ(f.bar.GetPaneText(0), "Ready");
        EXPECT_STREQ(f.bar.GetPaneText(1), "one");
        zero.SetPos(4);
        EXPECT_TRUE(zero.GetStyle() & WS_VISIBLE);
    }
    EXPECT_STREQ(f.bar.GetPaneText(0), "Ready");  // destruction clears
}

TEST(StatusProgressBar, WithoutWindowOrStatusBarNothingChanges)
{
    CProgressBar none;
    EXPECT_FALSE(none.SetText("x"));
    EXPECT_FALSE(none.SetSize(10));
    EXPECT_FALSE(none.SetRange(0, 5));
    EXPECT_EQ(none.SetPos(3), 0);
    EXPECT_EQ(none.OffsetPos(3), 0);
    EXPECT_EQ(none.SetStep(3), 0);
    EXPECT_EQ(none.StepIt(), 0);
    EXPECT_EQ(none.SetBarColour(RGB(1, 2, 3)), CLR_DEFAULT);
    EXPECT_EQ(none.SetBkColour(RGB(1, 2, 3)), CLR_DEFAULT);
    none.Clear();
    EXPECT_EQ(none.m_hWnd, nullptr);
    if (CWinApp* app = AfxGetApp()) app->m_pMainWnd = nullptr;
    EXPECT_EQ(CProgressBar::GetStatusBar(), nullptr);
    EXPECT_FALSE(none.Create("x"));
}

TEST(StatusProgressBar, RunTimeClassesCreateTheirObjects)
{
    EXPECT_TRUE(classCProgressBar.IsDerivedFrom(&classCWnd));
    std::unique_ptr<CWnd> bar(classCProgressBar.CreateObject());
    EXPECT_NE(dynamic_cast<CProgressBar*>(bar.get()), nullptr);
    std::unique_ptr<CWnd> zoom(classImageZoom.CreateObject());
    EXPECT_NE(dynamic_cast<ImageZoom*>(zoom.get()), nullptr);
    EXPECT_STREQ(classImageZoom.m_lpszClassName, "ImageZoom");
}

}  // namespace
