// The 3D detector page: the rights of the levels, the two thresholds held at
// 0.0 while typed and read as they lose the focus (0 accepted), the clipping
// planes, Enter taken as Tab, and a received 0.0 shown.
#include <QCoreApplication>

#include "tools/prefpages/Detect3DSettPage.h"
#include "tools/prefpages/PrefPagesResources.h"
#include "tools/prefpages/tests/MeasuringPagesFixture.h"

using namespace prefpagestest;
using namespace prefpages;

namespace detect3dpagetest {

using S = Detector3DSettings;

// The program's message loop: each message is offered to the windows'
// PreTranslateMessage before it is dispatched.
int pumpThroughPreTranslate()
{
    int total = 0;
    for (int round = 0; round < 1000; ++round) {
        int n = 0;
        win::MSG msg;
        while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            ++n;
            if (!AfxPreTranslateMessage(&msg)) {
                win::TranslateMessage(&msg);
                win::DispatchMessage(&msg);
            }
        }
        QCoreApplication::processEvents();
        n += testsupport::settleGui();
        total += n;
        if (n == 0) break;
    }
    return total;
}

class Detect3DPage : public PageFixture<CDetect3DSettPage, S> {
protected:
    const std::vector<unsigned> labels{IDC_D3D_PARALLAX_LABEL, IDC_D3D_DISTID_LABEL, IDC_D3D_NEAR_LABEL,
                                       IDC_D3D_FAR_LABEL, IDC_D3D_CLIP};
    const std::vector<unsigned> values{IDC_D3D_PARALLAX, IDC_D3D_DISTID, IDC_D3D_NEAR, IDC_D3D_FAR, IDC_D3D_CLIP};
};

TEST_F(Detect3DPage, EachLevelSeesTheItemsOfItsMask)
{
    open();
    const std::uint32_t masks[] = {0, 0, 19, 19, 31};
    for (int level = 0; level < 5; ++level) EXPECT_EQ(shownMask(level, labels, values), masks[level]) << "level " << level;
    EXPECT_EQ(text(IDC_D3D_CLIP), "P40");
    EXPECT_EQ(text(IDC_D3D_PARALLAX), "0.500000");
    EXPECT_EQ(text(IDC_D3D_FAR), "3300");
}

TEST_F(Detect3DPage, ThresholdsAreReadAsTheyLeaveTheirBoxesAndZeroIsAccepted)
{
    open();
    const auto parallax = [](const S& s) { return s._parallaxThreshold; };
    const auto distance = [](const S& s) { return s._IdentifyDistanceThreshold; };
    const auto nearPlane = [](const S& s) { return double(s._nearClippingPlane); };
    const int M = CSettPage::Modified, U = CSettPage::Unchanged;
    runEdits({
                 {IDC_D3D_PARALLAX, "1.5", false, parallax, 0.0, "1.5", M, nullptr},
                 {IDC_D3D_PARALLAX, "1.5", true, parallax, 1.5, "1.500000", M, nullptr},
                 {IDC_D3D_PARALLAX, "0", true, parallax, 0.0, "0", M, nullptr},
                 {IDC_D3D_PARALLAX, "-1", true, parallax, 0.5, "0.500000", U, nullptr},
                 {IDC_D3D_PARALLAX, "1.5x", true, parallax, 0.5, "0.500000", U, nullptr},
                 {IDC_D3D_PARALLAX, " 1", true, parallax, 0.5, "0.500000", U, nullptr},
                 {IDC_D3D_DISTID, "", true, distance, 0.5, "0.500000", U, nullptr},
                 {IDC_D3D_DISTID, "abc", true, distance, 0.5, "0.500000", U, nullptr},
                 {IDC_D3D_DISTID, "2.25", true, distance, 2.25, "2.250000", M, nullptr},
                 {IDC_D3D_NEAR, "", true, nearPlane, 0, "0", M, nullptr},
                 {IDC_D3D_NEAR, "1200", true, nearPlane, 1200, "1200", M, nullptr},
             },
             IDC_D3D_FAR);
}

TEST_F(Detect3DPage, EnterInTheParallaxBoxMovesOnAndTakesTheValue)
{
    open();
    input.settle = pumpThroughPreTranslate;
    type(IDC_D3D_PARALLAX, "1.25");
    input.key(Qt::Key_Return);
    EXPECT_EQ(win::GetFocus(), item(IDC_D3D_DISTID));
    EXPECT_EQ(user()._parallaxThreshold, 1.25);
    EXPECT_EQ(text(IDC_D3D_PARALLAX), "1.250000");

    // A refused value comes back and the focus stays.
    type(IDC_D3D_DISTID, "-2");
    input.key(Qt::Key_Return);
    EXPECT_EQ(win::GetFocus(), item(IDC_D3D_DISTID));
    EXPECT_EQ(user()._IdentifyDistanceThreshold, 0.5);
    EXPECT_TRUE(win::IsWindow(page.m_hWnd)) << "Enter does not end the page";
}

TEST_F(Detect3DPage, AReceivedZeroAfterAnotherValueIsShown)
{
    open();
    S zero;
    zero._parallaxThreshold = 0.0;
    zero._IdentifyDistanceThreshold = 0.0;
    page.Update(zero.toString());
    EXPECT_EQ(text(IDC_D3D_PARALLAX), "0.000000");
    EXPECT_EQ(text(IDC_D3D_DISTID), "0.000000");
    // The box and the page agree: leaving it changes nothing.
    win::SetFocus(item(IDC_D3D_PARALLAX));
    leave(IDC_D3D_FAR);
    EXPECT_EQ(user()._parallaxThreshold, 0.0);
    EXPECT_EQ(page.Status(), CSettPage::Unchanged);

    win::SendMessage(item(IDC_D3D_CLIP), win::BM_CLICK, 0, 0);
    EXPECT_FALSE(user()._bConstrainToClipPlanes);
    EXPECT_EQ(user()._probeAngleThreshold, 80.0) << "carried unchanged";
}

TEST_F(Detect3DPage, ScreenshotAtLevelFour)
{
    useShippedTexts();
    open();
    screenshot("CDetect3DSettPage");
}

}  // namespace detect3dpagetest
