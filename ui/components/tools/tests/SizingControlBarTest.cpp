#include <gtest/gtest.h>

#include <memory>

#include "platform/mfc/SystemSettings.h"
#include "platform/win/Registry.h"
#include "testing/GuiTestSupport.h"
#include "testing/InputDriver.h"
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

// A bar and its dialog, docked with every side allowed.
struct DockedBar {
    CSizingControlBar bar;
    CDialog dialog;
};

// The frame with docking on every side; bars sized from the 90 x 65 px dialog
// (horizontal 90 x 70, vertical 95 x 65). The frame stands at the screen's
// origin without a non-client area, so screen and frame coordinates agree.
struct DockFixture : BarFixture {
    testsupport::InputDriver input;
    std::vector<std::unique_ptr<DockedBar>> bars;

    DockFixture() { frame.EnableDocking(CBRS_ALIGN_ANY); }
    ~DockFixture() { mfc::setDragFullWindows(true); }

    CSizingControlBar& add(UINT id)
    {
        bars.push_back(std::make_unique<DockedBar>());
        DockedBar& b = *bars.back();
        EXPECT_TRUE(b.bar.Create("Bar", &frame, &b.dialog, TRUE, id, kBarDialog,
                                 WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC));
        b.bar.EnableDocking(CBRS_ALIGN_ANY);
        return b.bar;
    }
    // Docked at the top, in a row of its own or just right of `leftOf`.
    CSizingControlBar& dockTop(UINT id, CSizingControlBar* rightOf = nullptr)
    {
        CSizingControlBar& bar = add(id);
        if (rightOf) {
            CRect r;
            rightOf->GetWindowRect(&r);
            r.OffsetRect(r.Width(), 0);
            frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP, &r);
        } else {
            frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_TOP);
        }
        frame.RecalcLayout();
        idle();
        return bar;
    }
    // The message loop's idle time after the input.
    void idle()
    {
        testsupport::settleGui();
        AfxIdleUpdateCmdUI();
        testsupport::settleGui();
    }
    static CRect screenRect(const CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
    // In the dock bar's client coordinates.
    static CRect inDock(const CSizingControlBar& bar)
    {
        CRect r = screenRect(bar);
        bar.GetParent()->ScreenToClient(&r);
        return r;
    }
    CDockBar* dockBar(UINT id) { return dynamic_cast<CDockBar*>(frame.GetControlBar(id)); }
};

TEST(SizingControlBarDocking, TwoBarsShareTheRowAndTheEdgeBetweenThemMovesLength)
{
    DockFixture f;
    CSizingControlBar& a = f.dockTop(kBarId);
    CSizingControlBar& b = f.dockTop(kBarId + 1, &a);
    CDockBar* top = f.dockBar(AFX_IDW_DOCKBAR_TOP);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->m_arrBars.GetSize(), 4);  // null, a, b, null: one row
    EXPECT_TRUE(a.IsHorzDocked());

    // The row's length (the frame's 400 px + 2) is shared end to end with 2 px overlap; the bar
    // just shown keeps its length, the other gives way.
    const CRect ra = DockFixture::inDock(a), rb = DockFixture::inDock(b);
    EXPECT_EQ(ra.left, -2);
    EXPECT_EQ(rb.left, ra.right - 2);
    EXPECT_EQ(rb.right, 402);
    EXPECT_EQ(rb.Width(), 90);
    EXPECT_EQ(ra.Width(), 402 - 88 + 2);
    EXPECT_EQ(ra.Height(), 70);
    const int total = (a.m_szHorz.cx - 2) + (b.m_szHorz.cx - 2);
    EXPECT_EQ(total, 402);

    // The right edge of the first bar (the strip between them) drags 30 px of length over.
    const CRect sa = DockFixture::screenRect(a);
    const POINT edge{sa.right - 3, sa.top + sa.Height() / 2};
    f.input.drag(f.frame.m_hWnd, edge, POINT{edge.x + 30, edge.y});
    f.idle();
    EXPECT_FALSE(a.IsTracking());
    EXPECT_EQ(DockFixture::inDock(a).Width(), ra.Width() + 30);
    EXPECT_EQ(DockFixture::inDock(b).Width(), rb.Width() - 30);
    EXPECT_EQ(DockFixture::inDock(b).left, DockFixture::inDock(a).right - 2);
    EXPECT_EQ(DockFixture::inDock(b).right, 402);
    EXPECT_EQ((a.m_szHorz.cx - 2) + (b.m_szHorz.cx - 2), total);

    // Both grippers and close buttons drawn at the bars' left ends.
    const QImage shot = testsupport::grabWindow(f.frame.m_hWnd);
    testsupport::saveScreenshot(shot);
    for (const CSizingControlBar* bar : {&a, &b}) {
        const CRect s = DockFixture::screenRect(*bar);
        // The gripper's first line: highlight on its left, shadow on its right (x from the bar's 5 + 1).
        EXPECT_EQ(testsupport::pixelAt(shot, s.left + 6, s.top + 40), GetSysColor(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(testsupport::pixelAt(shot, s.left + 8, s.top + 40), GetSysColor(COLOR_BTNSHADOW));
    }
}

TEST(SizingControlBarDocking, AVerticalRowSharesTheSideHeight)
{
    DockFixture f;
    CSizingControlBar& a = f.add(kBarId);
    f.frame.DockControlBar(&a, AFX_IDW_DOCKBAR_LEFT);
    f.frame.RecalcLayout();
    f.idle();
    CSizingControlBar& b = f.add(kBarId + 1);
    CRect r = DockFixture::screenRect(a);
    r.OffsetRect(0, r.Height());
    f.frame.DockControlBar(&b, AFX_IDW_DOCKBAR_LEFT, &r);
    f.frame.RecalcLayout();
    f.idle();
    ASSERT_EQ(f.dockBar(AFX_IDW_DOCKBAR_LEFT)->m_arrBars.GetSize(), 4);
    EXPECT_TRUE(b.IsVertDocked());
    // The frame's 300 px - 2, from -2 down; the bar just shown keeps its 65 px.
    const CRect ra = DockFixture::inDock(a), rb = DockFixture::inDock(b);
    EXPECT_EQ(ra.top, -2);
    EXPECT_EQ(rb.top, ra.bottom - 2);
    EXPECT_EQ(rb.bottom, 298);
    EXPECT_EQ(rb.Height(), 65);
    EXPECT_EQ(ra.Width(), 95);
    EXPECT_EQ((a.m_szVert.cy - 2) + (b.m_szVert.cy - 2), 298);
    // The edge between them is the first bar's bottom.
    const CRect sa = DockFixture::screenRect(a);
    const POINT edge{sa.left + sa.Width() / 2, sa.bottom - 3};
    EXPECT_EQ(a.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(edge.x, edge.y)), HTBOTTOM);
    f.input.drag(f.frame.m_hWnd, edge, POINT{edge.x, edge.y - 40});
    f.idle();
    EXPECT_EQ(DockFixture::inDock(a).Height(), ra.Height() - 40);
    EXPECT_EQ(DockFixture::inDock(b).Height(), 65 + 40);
    EXPECT_EQ(DockFixture::inDock(b).bottom, 298);
}

TEST(SizingControlBarDocking, ARowTooShortMovesTheAskingBarToARowOfItsOwn)
{
    DockFixture f;
    CSizingControlBar& a = f.dockTop(kBarId);
    CSizingControlBar& b = f.dockTop(kBarId + 1, &a);
    CDockBar* top = f.dockBar(AFX_IDW_DOCKBAR_TOP);
    ASSERT_EQ(top->m_arrBars.GetSize(), 4);

    // 2 + 2 x 248 needed of 402.
    a.m_szMin.cx = b.m_szMin.cx = 250;
    f.frame.RecalcLayout();
    f.idle();
    const CPtrArray& rows = top->m_arrBars;
    ASSERT_EQ(rows.GetSize(), 5);
    EXPECT_EQ(rows[0], nullptr);
    EXPECT_EQ(rows[1], &b);
    EXPECT_EQ(rows[2], nullptr);
    EXPECT_EQ(rows[3], &a);
    EXPECT_EQ(rows[4], nullptr);
    // Each alone in its row, at the full length; the moved one below.
    EXPECT_GT(DockFixture::inDock(a).top, DockFixture::inDock(b).top);
    EXPECT_EQ(DockFixture::inDock(a).Width(), 404);
    EXPECT_EQ(DockFixture::inDock(b).Width(), 404);

    // A bar alone is never moved, however long its minimum.
    a.m_szMin.cx = 600;
    f.frame.RecalcLayout();
    f.idle();
    ASSERT_EQ(rows.GetSize(), 5);
    EXPECT_EQ(rows[3], &a);
    EXPECT_EQ(rows[4], nullptr);
}

TEST(SizingControlBarDocking, DraggingTheThicknessChangesEveryBarOfTheRow)
{
    DockFixture f;
    CSizingControlBar& a = f.dockTop(kBarId);
    CSizingControlBar& b = f.dockTop(kBarId + 1, &a);
    const CRect sb = DockFixture::screenRect(b);
    // The bottom edge: its last 5 px (the bar overlaps the dock bar's end by 2).
    const POINT edge{sb.left + sb.Width() / 2, sb.bottom - 3};
    f.input.drag(f.frame.m_hWnd, edge, POINT{edge.x, edge.y + 20});
    f.idle();
    EXPECT_EQ(a.m_szHorz.cy, 90);
    EXPECT_EQ(b.m_szHorz.cy, 90);
    EXPECT_EQ(DockFixture::inDock(a).Height(), 90);
    EXPECT_EQ(DockFixture::inDock(b).Height(), 90);
    CRect dock;
    f.dockBar(AFX_IDW_DOCKBAR_TOP)->GetWindowRect(&dock);
    EXPECT_EQ(dock.Height(), 86);

    // Upwards it stops at the largest minimum height of the row.
    b.m_szMin.cy = 40;
    const CRect nb = DockFixture::screenRect(b);
    const POINT edge2{nb.left + nb.Width() / 2, nb.bottom - 3};
    f.input.drag(f.frame.m_hWnd, edge2, POINT{edge2.x, edge2.y - 80});
    f.idle();
    EXPECT_EQ(a.m_szHorz.cy, 40);
    EXPECT_EQ(b.m_szHorz.cy, 40);

    // A right click, or the capture going elsewhere, ends the drag where it is.
    const CRect rb = DockFixture::screenRect(b);
    const POINT edge3{rb.left + rb.Width() / 2, rb.bottom - 3};
    f.input.press(f.frame.m_hWnd, edge3);
    f.input.move(f.frame.m_hWnd, POINT{edge3.x, edge3.y + 10});
    ASSERT_TRUE(b.IsTracking());
    f.input.press(f.frame.m_hWnd, POINT{edge3.x, edge3.y + 10}, Qt::RightButton);
    EXPECT_FALSE(b.IsTracking());
    EXPECT_EQ(a.m_szHorz.cy, 50);
    f.input.release(f.frame.m_hWnd, POINT{edge3.x, edge3.y + 10}, Qt::RightButton);
    f.input.release(f.frame.m_hWnd, POINT{edge3.x, edge3.y + 10});
    f.idle();
    f.input.press(f.frame.m_hWnd, POINT{edge3.x, edge3.y + 10});
    ASSERT_TRUE(b.IsTracking());
    f.frame.SetCapture();
    EXPECT_FALSE(b.IsTracking());
    ReleaseCapture();
    f.input.release(f.frame.m_hWnd, POINT{edge3.x, edge3.y + 10});
}

TEST(SizingControlBarDocking, CloseButtonRaisedOnHoverSunkenWhilePressedAndAClickHidesTheBar)
{
    DockFixture f;
    CSizingControlBar& a = f.dockTop(kBarId);
    // Docked at the top with a gripper: the button's origin is (4, 4) in the window.
    ASSERT_EQ(a.closeButton().ptOrg, CPoint(4, 4));
    const CRect s = DockFixture::screenRect(a);
    const CRect button(s.left + 4, s.top + 4, s.left + 15, s.top + 15);
    const POINT over{button.left + 5, button.top + 5};
    const auto frameColours = [&](COLORREF topLeft, COLORREF bottomRight) {
        const QImage shot = testsupport::grabWindow(f.frame.m_hWnd);
        EXPECT_EQ(testsupport::pixelAt(shot, button.left, button.top + 5), topLeft);
        EXPECT_EQ(testsupport::pixelAt(shot, button.left + 5, button.top), topLeft);
        EXPECT_EQ(testsupport::pixelAt(shot, button.right - 1, button.top + 5), bottomRight);
        EXPECT_EQ(testsupport::pixelAt(shot, button.left + 5, button.bottom - 1), bottomRight);
        return shot;
    };
    const COLORREF face = GetSysColor(COLOR_BTNFACE), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   dark = GetSysColor(COLOR_BTNSHADOW);
    frameColours(face, face);

    f.input.move(f.frame.m_hWnd, over);
    f.idle();
    EXPECT_TRUE(a.closeButton().bRaised);
    testsupport::saveScreenshot(frameColours(light, dark), "hover");

    f.input.press(f.frame.m_hWnd, over);
    f.idle();
    EXPECT_TRUE(a.closeButton().bPushed);
    testsupport::saveScreenshot(frameColours(dark, light), "pressed");

    // Off the button: neither.
    f.input.move(f.frame.m_hWnd, POINT{s.left + 60, s.top + 30});
    f.idle();
    EXPECT_FALSE(a.closeButton().bPushed);
    EXPECT_FALSE(a.closeButton().bRaised);
    frameColours(face, face);
    f.input.release(f.frame.m_hWnd, POINT{s.left + 60, s.top + 30});

    f.input.click(f.frame.m_hWnd, over);
    f.idle();
    EXPECT_FALSE(a.IsWindowVisible());
    CRect dock;
    f.dockBar(AFX_IDW_DOCKBAR_TOP)->GetWindowRect(&dock);
    EXPECT_EQ(dock.Height(), 0);
    const QImage shot = testsupport::grabWindow(f.frame.m_hWnd);
    EXPECT_NE(testsupport::pixelAt(shot, button.left, button.top + 5), face);
}

TEST(SizingControlBarDocking, TrackerOnlyWithoutFullWindowDrag)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full-window drag" : "tracker");
        DockFixture f;
        mfc::setDragFullWindows(full);
        CSizingControlBar& a = f.dockTop(kBarId);
        CSizingControlBar& b = f.dockTop(kBarId + 1, &a);
        const CRect sa = DockFixture::screenRect(a), sb = DockFixture::screenRect(b);
        const POINT edge{sa.right - 3, sa.top + sa.Height() / 2};
        // The tracker's middle after 30 px: the edge strip moved into the neighbour's dialog.
        const POINT tracker{sa.right - 3 + 30, sa.top + sa.Height() / 2};
        const COLORREF before = testsupport::pixelAt(testsupport::grabWindow(f.frame.m_hWnd), tracker.x, tracker.y);

        f.input.press(f.frame.m_hWnd, edge);
        f.input.move(f.frame.m_hWnd, POINT{edge.x + 15, edge.y});
        f.input.move(f.frame.m_hWnd, POINT{edge.x + 30, edge.y});
        f.idle();
        ASSERT_TRUE(a.IsTracking());
        const QImage during = testsupport::grabWindow(f.frame.m_hWnd);
        testsupport::saveScreenshot(during, full ? "full" : "tracker");
        const COLORREF inverted = before ^ RGB(128, 128, 128);
        if (full) {
            EXPECT_EQ(testsupport::pixelAt(during, tracker.x, tracker.y), before);
            // The layout follows the mouse.
            EXPECT_EQ(DockFixture::screenRect(b).left, sb.left + 30);
        } else {
            EXPECT_EQ(testsupport::pixelAt(during, tracker.x, tracker.y), inverted);
            // The bars stay until the drag ends.
            EXPECT_EQ(DockFixture::screenRect(b).left, sb.left);
        }
        f.input.release(f.frame.m_hWnd, POINT{edge.x + 30, edge.y});
        EXPECT_FALSE(a.IsTracking());
        // The tracker is gone (drawn twice), then the layout follows.
        EXPECT_NE(testsupport::pixelAt(testsupport::grabWindow(f.frame.m_hWnd), tracker.x, tracker.y), inverted);
        f.idle();
        EXPECT_EQ(DockFixture::screenRect(b).left, sb.left + 30);
    }
}

TEST(SizingControlBarDocking, GripperDragsAndDoubleClickFloats)
{
    DockFixture f;
    CSizingControlBar& a = f.dockTop(kBarId);
    const CRect s = DockFixture::screenRect(a);
    // The gripper (client area by its hit test), below the close button.
    const POINT gripper{s.left + 8, s.top + 40};
    EXPECT_EQ(a.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(gripper.x, gripper.y)), HTCLIENT);

    // Double click: floating in a mini frame at its floating size.
    f.input.doubleClick(f.frame.m_hWnd, gripper);
    f.idle();
    ASSERT_NE(a.m_pDockBar, nullptr);
    EXPECT_TRUE(a.m_pDockBar->m_bFloating);
    EXPECT_TRUE(a.IsFloating());
    EXPECT_EQ(a.GetParent()->GetDlgCtrlID(), static_cast<int>(AFX_IDW_DOCKBAR_FLOAT));
    CWnd* mini = a.GetParent()->GetParent();
    ASSERT_NE(mini, nullptr);
    EXPECT_TRUE(mini->IsWindowVisible());
    EXPECT_FALSE(mini->GetStyle() & WS_CHILD);
    EXPECT_EQ(DockFixture::screenRect(a).Size(), a.m_szFloat);
    const HWND miniHwnd = mini->m_hWnd;

    // Back where it was; its mini frame goes.
    a.m_pDockContext->ToggleDocking();
    f.idle();
    EXPECT_EQ(a.GetParent()->GetDlgCtrlID(), static_cast<int>(AFX_IDW_DOCKBAR_TOP));
    EXPECT_FALSE(::IsWindow(miniHwnd));
    EXPECT_EQ(DockFixture::screenRect(a), s);

    // Dragged by its gripper onto the left side: docked there, its length the side's.
    f.input.drag(f.frame.m_hWnd, gripper, POINT{gripper.x, gripper.y + 170});
    f.idle();
    EXPECT_EQ(a.GetParent()->GetDlgCtrlID(), static_cast<int>(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_TRUE(a.IsVertDocked());
    const CRect left = DockFixture::inDock(a);
    EXPECT_EQ(left.top, -2);
    EXPECT_EQ(left.Height(), 300);
    EXPECT_EQ(left.Width(), 95);
    // A vertical bar's close button sits at the top right.
    EXPECT_EQ(a.closeButton().ptOrg, CPoint(95 - 5 - 11, 4));
}

}  // namespace
