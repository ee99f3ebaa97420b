#include <gtest/gtest.h>

#include "platform/mfc/AfxDock.h"
#include "testing/GuiTestSupport.h"

namespace {

// A bar of a fixed size (its window's).
class FixedBar : public CControlBar {
public:
    BOOL Create(CWnd* parent, UINT id, CSize size)
    {
        m_dwStyle = CBRS_TOP;
        return CWnd::Create(AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Fixed",
                            WS_CHILD | WS_VISIBLE, CRect(CPoint(0, 0), size), parent, id);
    }
};

// A 300 x 200 frame at the screen's origin with a pane and docking on every side.
struct DockFrame {
    CFrameWnd frame;
    CWnd pane;
    DockFrame()
    {
        frame.Create(nullptr, "Dock", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200));
        pane.Create(AfxRegisterWndClass(0), "Pane", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &frame,
                    AFX_IDW_PANE_FIRST);
        frame.EnableDocking(CBRS_ALIGN_ANY);
    }
    CDockBar* dock(UINT id) { return dynamic_cast<CDockBar*>(frame.GetControlBar(id)); }
    static CRect rectOf(const CWnd& w)
    {
        CRect r;
        w.GetWindowRect(&r);
        return r;
    }
};

TEST(Docking, RowsStackInTheDockBarAndThePaneTakesTheRest)
{
    DockFrame f;
    FixedBar a, b;
    ASSERT_TRUE(a.Create(&f.frame, 0xE900 + 1, CSize(50, 20)));
    ASSERT_TRUE(b.Create(&f.frame, 0xE900 + 2, CSize(60, 20)));
    a.EnableDocking(CBRS_ALIGN_ANY);
    b.EnableDocking(CBRS_ALIGN_ANY);
    f.frame.DockControlBar(&a, AFX_IDW_DOCKBAR_TOP);
    f.frame.DockControlBar(&b, AFX_IDW_DOCKBAR_TOP);
    // Docking asks for a layout at idle time.
    EXPECT_TRUE(f.frame.m_nIdleFlags & CFrameWnd::idleLayout);
    AfxIdleUpdateCmdUI();
    testsupport::settleGui();
    CDockBar* top = f.dock(AFX_IDW_DOCKBAR_TOP);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(a.m_pDockBar, top);
    EXPECT_EQ(top->m_arrBars.GetSize(), 5);  // null, a, null, b, null
    EXPECT_EQ(top->GetDockedCount(), 2);
    // Rows overlap by the 2 px border.
    EXPECT_EQ(DockFrame::rectOf(a), CRect(-2, -2, 48, 18));
    EXPECT_EQ(DockFrame::rectOf(b), CRect(-2, 16, 58, 36));
    EXPECT_EQ(DockFrame::rectOf(*top), CRect(0, 0, 300, 34));
    EXPECT_EQ(DockFrame::rectOf(f.pane), CRect(0, 34, 300, 200));
    RECT free{};
    f.frame.RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &free);
    EXPECT_EQ(CRect(free), CRect(0, 34, 300, 200));

    // A hidden bar's entry (below 0x10000) is skipped.
    top->m_arrBars.InsertAt(1, reinterpret_cast<void*>(std::uintptr_t{0xE905}));
    f.frame.RecalcLayout();
    EXPECT_EQ(top->GetDockedCount(), 2);
    EXPECT_EQ(top->GetDockedControlBar(1), nullptr);
    EXPECT_EQ(DockFrame::rectOf(b), CRect(-2, 16, 58, 36));

    // Hidden later: visible until the idle time, then the row goes.
    f.frame.ShowControlBar(&b, FALSE, TRUE);
    EXPECT_FALSE(b.IsVisible());
    EXPECT_TRUE(b.IsWindowVisible());
    AfxIdleUpdateCmdUI();
    EXPECT_FALSE(b.IsWindowVisible());
    EXPECT_EQ(DockFrame::rectOf(*top).Height(), 16);
    EXPECT_EQ(DockFrame::rectOf(f.pane).top, 16);

    // Floating: a mini frame of its own sized to the bar, gone when the bar docks again.
    f.frame.FloatControlBar(&a, CPoint(100, 100));
    EXPECT_TRUE(a.IsFloating());
    CWnd* mini = a.GetParent()->GetParent();
    ASSERT_NE(mini, nullptr);
    const HWND miniHwnd = mini->m_hWnd;
    EXPECT_TRUE(mini->IsWindowVisible());
    f.frame.DockControlBar(&a, AFX_IDW_DOCKBAR_LEFT);
    f.frame.RecalcLayout();
    EXPECT_FALSE(::IsWindow(miniHwnd));
    EXPECT_EQ(a.GetParent(), f.dock(AFX_IDW_DOCKBAR_LEFT));
    EXPECT_FALSE(a.IsFloating());
}

// The layout of a vertical dock bar: its rows stand side by side, each bar
// below the one before it; a bar that would start past the bottom wraps into
// a row of its own.
TEST(Docking, AVerticalDockBarLaysItsBarsOutDownwards)
{
    struct Case {
        const char* name;
        CSize a, b;
        bool oneRow;  // b docked in a's row
        CRect aRect, bRect;
        int dockWidth, entries;
    };
    // Bars and rows overlap by the 2 px border, as in a horizontal bar.
    const Case cases[] = {
        {"two rows", CSize(50, 20), CSize(60, 30), false, CRect(-2, -2, 48, 18),
         CRect(46, -2, 106, 28), 104, 5},
        {"one row", CSize(50, 20), CSize(60, 30), true, CRect(-2, -2, 48, 18),
         CRect(-2, 16, 58, 46), 56, 4},
        {"a full row wraps the next bar", CSize(50, 202), CSize(60, 30), true,
         CRect(-2, -2, 48, 200), CRect(46, -2, 106, 28), 104, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DockFrame f;
        FixedBar a, b;
        ASSERT_TRUE(a.Create(&f.frame, 0xE900 + 1, c.a));
        ASSERT_TRUE(b.Create(&f.frame, 0xE900 + 2, c.b));
        a.EnableDocking(CBRS_ALIGN_ANY);
        b.EnableDocking(CBRS_ALIGN_ANY);
        f.frame.DockControlBar(&a, AFX_IDW_DOCKBAR_LEFT);
        f.frame.DockControlBar(&b, AFX_IDW_DOCKBAR_LEFT);
        AfxIdleUpdateCmdUI();
        testsupport::settleGui();
        CDockBar* left = f.dock(AFX_IDW_DOCKBAR_LEFT);
        ASSERT_NE(left, nullptr);
        ASSERT_EQ(left->m_arrBars.GetSize(), 5);  // null, a, null, b, null
        if (c.oneRow) {
            left->m_arrBars.RemoveAt(2);
            f.frame.RecalcLayout();
        }
        EXPECT_EQ(left->GetDockedCount(), 2);
        EXPECT_EQ(left->m_arrBars.GetSize(), c.entries);
        EXPECT_EQ(DockFrame::rectOf(a), c.aRect);
        EXPECT_EQ(DockFrame::rectOf(b), c.bRect);
        EXPECT_EQ(DockFrame::rectOf(*left), CRect(0, 0, c.dockWidth, 200));
        EXPECT_EQ(DockFrame::rectOf(f.pane), CRect(c.dockWidth, 0, 300, 200));
    }
}

TEST(Docking, ALockedWindowDcDrawsOverTheChildren)
{
    CFrameWnd parent;
    parent.Create(nullptr, "Parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 100));
    CWnd child;
    child.Create(AfxRegisterWndClass(0, nullptr, GetSysColorBrush(COLOR_BTNFACE)), "Child", WS_CHILD | WS_VISIBLE,
                 CRect(20, 20, 80, 80), &parent, 1);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    ASSERT_EQ(testsupport::pixelAt(testsupport::grabWindow(parent.m_hWnd), 50, 50), face);
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    const auto invert = [&](DWORD flags) {
        HDC dc = GetDCEx(parent.m_hWnd, nullptr, flags);
        HGDIOBJ old = SelectObject(dc, grey);
        PatBlt(dc, 40, 40, 20, 20, PATINVERT);
        SelectObject(dc, old);
        ReleaseDC(parent.m_hWnd, dc);
    };
    invert(DCX_WINDOW | DCX_CACHE);
    EXPECT_EQ(testsupport::pixelAt(testsupport::grabWindow(parent.m_hWnd), 50, 50), face);
    invert(DCX_WINDOW | DCX_CACHE);
    invert(DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    const QImage shot = testsupport::grabWindow(parent.m_hWnd);
    EXPECT_EQ(testsupport::pixelAt(shot, 50, 50), face ^ RGB(128, 128, 128));
    EXPECT_EQ(testsupport::pixelAt(shot, 30, 30), face);
    invert(DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    EXPECT_EQ(testsupport::pixelAt(testsupport::grabWindow(parent.m_hWnd), 50, 50), face);
    DeleteObject(grey);
}

}  // namespace
