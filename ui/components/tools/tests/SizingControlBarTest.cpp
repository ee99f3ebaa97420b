#include <gtest/gtest.h>

#include "platform/win/Registry.h"
#include "testing/GuiTestSupport.h"
#include "testing/TestSupport.h"
#include "ui/components/tools/SizingControlBar.h"

namespace {

constexpr UINT kBarDialog = 23011, kBarId = 0xE900 + 7;

// A frame, an application with its profile in a temporary registry store,
// and a child dialog template.
struct BarFixture {
    testsupport::TempDir dir;
    CWinApp app{"SizingBarTest"};
    CFrameWnd frame;
    BarFixture()
    {
        win::setRegistryStoreRoot(dir.path.string());
        DialogTemplate t;
        t.rect = RECT{0, 0, 60, 40};
        t.style = WS_CHILD | WS_VISIBLE;
        registerDialogTemplate(kBarDialog, t);
        frame.Create(nullptr, "Bars", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300));
    }
    ~BarFixture()
    {
        frame.DestroyWindow();
        win::setRegistryStoreRoot("");
    }
};

TEST(SizingControlBar, CreateTakesItsSizesFromTheDialogAndJoinsTheRegistry)
{
    BarFixture f;
    CSizingControlBar bar;
    CDialog dialog;
    ASSERT_TRUE(bar.Create("Bar", &f.frame, &dialog, TRUE, kBarId, kBarDialog, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    CRect d;
    dialog.GetWindowRect(&d);
    EXPECT_EQ(bar.m_szHorz, CSize(d.Width(), d.Height() + 5));
    EXPECT_EQ(bar.m_szVert, CSize(d.Width() + 5, d.Height()));
    EXPECT_EQ(bar.m_szFloat, d.Size());
    EXPECT_EQ(bar.GetBarStyle(), CBRS_TOP & CBRS_ALL);
    EXPECT_GE(bar.FindSizingBar(&bar), 0);
    EXPECT_TRUE(bar.IsFloating());  // its parent is no dock bar
    bar.DestroyWindow();
    EXPECT_EQ(bar.FindSizingBar(&bar), -1);

    // No bar without its content.
    CSizingControlBar empty;
    CDialog missing;
    EXPECT_FALSE(empty.Create("Empty", &f.frame, &missing, FALSE, kBarId + 1, 23999));
    EXPECT_FALSE(::IsWindow(empty.m_hWnd));
    EXPECT_EQ(empty.FindSizingBar(&empty), -1);
}

TEST(SizingControlBar, ProfileRoundTripAndMinimum)
{
    BarFixture f;
    CSizingControlBar bar;
    CDialog dialog;
    ASSERT_TRUE(bar.Create("Bar", &f.frame, &dialog, TRUE, kBarId, kBarDialog));
    bar.m_szHorz = CSize(300, 40);
    bar.m_szVert = CSize(50, 250);
    bar.m_szFloat = CSize(120, 90);
    CSizingControlBar::GlobalSaveState("Layout");
    const std::string section = "Layout-SCBar-" + std::to_string(kBarId);
    EXPECT_EQ(static_cast<int>(f.app.GetProfileInt(section.c_str(), "sizeVertCY", 0)), 250);

    bar.m_szHorz = bar.m_szVert = bar.m_szFloat = CSize(1, 1);
    bar.LoadState("Layout");
    EXPECT_EQ(bar.m_szHorz, CSize(300, 40));
    EXPECT_EQ(bar.m_szVert, CSize(50, 250));
    EXPECT_EQ(bar.m_szFloat, CSize(120, 90));

    f.app.WriteProfileInt(section.c_str(), "sizeHorzCX", 10);
    f.app.WriteProfileInt(section.c_str(), "sizeFloatCY", -5);
    bar.LoadState("Layout");
    EXPECT_EQ(bar.m_szHorz, CSize(33, 40));
    EXPECT_EQ(bar.m_szFloat, CSize(120, 32));

    // Values missing from the profile keep the current sizes; a long profile name is kept whole
    // (up to the registry's 255 characters of a key name).
    const std::string longName(255 - 7 - std::to_string(kBarId).size(), 'p');
    bar.m_szVert = CSize(77, 88);
    bar.LoadState(longName.c_str());
    EXPECT_EQ(bar.m_szVert, CSize(77, 88));
    bar.SaveState(longName.c_str());
    EXPECT_EQ(static_cast<int>(f.app.GetProfileInt((longName + "-SCBar-" + std::to_string(kBarId)).c_str(), "sizeVertCX", 0)), 77);
}

TEST(SizingControlBar, LayoutSizesForEachMode)
{
    BarFixture f;
    CSizingControlBar bar;
    CDialog dialog;
    ASSERT_TRUE(bar.Create("Bar", &f.frame, &dialog, FALSE, kBarId, kBarDialog));
    bar.m_szHorz = CSize(150, 20);
    bar.m_szVert = CSize(10, 180);
    bar.m_szFloat = CSize(100, 80);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE), CSize(32767, 20));
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE), CSize(10, 32767));
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE), CSize(150, 32));
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, FALSE), CSize(33, 180));
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_HORZDOCK | LM_HORZ | LM_STRETCH), CSize(32767, 20));
    EXPECT_EQ(bar.CalcDynamicLayout(-1, LM_VERTDOCK), CSize(33, 180));

    struct Case {
        int length;
        DWORD mode;
        CSize floating;
    };
    for (const Case c : {Case{140, 0, CSize(140, 80)}, Case{60, LM_LENGTHY, CSize(100, 60)}, Case{5, 0, CSize(33, 80)},
                         Case{5, LM_LENGTHY, CSize(100, 32)}, Case{500, LM_MRUWIDTH, CSize(100, 80)},
                         Case{500, LM_COMMIT | LM_LENGTHY, CSize(100, 80)}}) {
        bar.m_szFloat = CSize(100, 80);
        EXPECT_EQ(bar.CalcDynamicLayout(c.length, c.mode), c.floating) << c.length << " " << c.mode;
        EXPECT_EQ(bar.m_szFloat, c.floating) << c.length << " " << c.mode;
    }
    EXPECT_EQ(CSizingControlBar::GetEdgeHTCode(0), static_cast<UINT>(HTLEFT));
    EXPECT_EQ(CSizingControlBar::GetEdgeHTCode(3), static_cast<UINT>(HTBOTTOM));
    EXPECT_EQ(CSizingControlBar::GetEdgeHTCode(4), 0u);
}

}  // namespace
