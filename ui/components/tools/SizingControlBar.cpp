/*
 * Lays out, sizes and paints control bars that wrap a dialog. WM_WINDOWPOSCHANGING refreshes
 * m_nDockBarID, on which the docked and floating tests, and through them most of the geometry,
 * rest. Layout enters by CalcDynamicLayout and CalcFixedLayout, where the first sizing bar of a
 * row divides the row's length and then aligns its bars. OnNcCalcSize decides which edges can be
 * dragged, and hit testing, painting and tracking read that through GetEdgeRect. A drag runs
 * StartTracking, OnTrackUpdateSize and StopTracking, which change the sizes of this bar and its
 * row mates for the next layout to apply.
 */
#include "ui/components/tools/SizingControlBar.h"

#include <algorithm>
#include <cstdint>
#include <string>

// A function-local static is built at first use, so it is ready even for a bar touched during
// static initialization. The array does not own the bars.
CTypedPtrArray<CPtrArray, CSizingControlBar*>& CSizingControlBar::m_arrBars()
{
    static CTypedPtrArray<CPtrArray, CSizingControlBar*> bars;
    return bars;
}

CSizingControlBar::CSizingControlBar() = default;

CSizingControlBar::~CSizingControlBar()
{
    // DestroyWindow may have removed the entry already. A pointer left behind here would be
    // followed by GlobalLoadState and GlobalSaveState.
    const int at = FindSizingBar(this);
    if (at >= 0) m_arrBars().RemoveAt(at);
}

// Doubles as the type test: a CControlBar found in the array is a CSizingControlBar, which is what
// makes the downcast in GetRowSizingBars valid.
int CSizingControlBar::FindSizingBar(CControlBar* bar) const
{
    for (int i = 0; i < m_arrBars().GetSize(); ++i)
        if (m_arrBars()[i] == bar) return i;
    return -1;
}

BOOL CSizingControlBar::Create(const char* windowName, CWnd* parent, CDialog* dialog, BOOL hasGripper, UINT id,
                               UINT dialogTemplate, DWORD style)
{
    // The CBRS_ bits are kept in the bar itself and masked out of the window style below.
    m_dwStyle = style & CBRS_ALL;
    m_cyGripper = hasGripper ? 12 : 0;
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
    if (!CWnd::Create(cls, windowName, (style & ~CBRS_ALL) | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), parent, id))
        return FALSE;
    // Set after the window exists, so a WM_SIZE sent during its creation finds no dialog in
    // OnSize. The dialog stays the caller's: nothing here deletes it.
    m_pDialog = dialog;
    if (!m_pDialog || !m_pDialog->Create(dialogTemplate, this)) {
        // No bar without its content.
        m_pDialog = nullptr;
        // OnCreate has put the bar in m_arrBars by now, and this call takes it out again.
        DestroyWindow();
        return FALSE;
    }
    CRect r;
    m_pDialog->GetWindowRect(&r);
    // The side facing the frame gets room for one sizing edge. A 200 x 100 dialog gives 200 x 105
    // docked horizontally, 205 x 100 docked vertically and 200 x 100 floating.
    m_szHorz = CSize(r.Width(), r.Height() + m_cxEdge);
    m_szVert = CSize(r.Width() + m_cxEdge, r.Height());
    m_szFloat = r.Size();
    return TRUE;
}

int CSizingControlBar::OnCreate(CREATESTRUCT* cs)
{
    if (CControlBar::OnCreate(cs) == -1) return -1;
    BOOL full = FALSE;
    SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
    m_bDragShowContent = full;
    // The test keeps a bar whose window is created a second time from being listed twice, since
    // removal takes out one entry.
    if (FindSizingBar(this) < 0) m_arrBars().Add(this);
    return 0;
}

BOOL CSizingControlBar::DestroyWindow()
{
    const int at = FindSizingBar(this);
    if (at >= 0) m_arrBars().RemoveAt(at);
    return CControlBar::DestroyWindow();
}

void CSizingControlBar::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    if (m_pDialog && m_pDialog->m_hWnd) {
        CRect c;
        GetClientRect(&c);
        m_pDialog->MoveWindow(&c, TRUE);
    }
}

// The dialog paints the client area.
void CSizingControlBar::OnPaint() { ValidateRect(nullptr); }

LRESULT CSizingControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_WINDOWPOSCHANGING: {
            auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
            // Forces a WM_NCCALCSIZE even when the size stays the same, because a new dock side or
            // a new neighbour changes which edges and gripper strip are needed.
            if (pos) pos->flags |= SWP_FRAMECHANGED;
            const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
            CWnd* parent = GetParent();
            // A docked bar's parent is the dock bar, whose control id tells the side. This must
            // come before the IsFloating test below, which reads it.
            m_nDockBarID = parent ? static_cast<UINT>(parent->GetDlgCtrlID()) : 0;
            // A docked bar that is just being shown keeps its length while NegociateSpace first
            // takes the difference from the others.
            if (!IsFloating() && pos && (pos->flags & SWP_SHOWWINDOW)) m_bKeepSize = TRUE;
            return r;
        }
        case WM_NCLBUTTONDOWN: {
            if (IsFloating()) break;
            // An edge (HTLEFT to HTBOTTOMRIGHT) starts its drag.
            if (!m_bTracking && wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT))
                StartTracking(static_cast<UINT>(wParam));
            // Docked, the press ends here, so the default handling does not start the system's own
            // sizing or close loop.
            return 0;
        }
        case WM_NCLBUTTONUP:
            // wParam is the code OnNcHitTest gave for the close button. The bar is hidden through
            // the frame, not destroyed, so its sizes survive.
            if (wParam == static_cast<WPARAM>(HTCLOSE) && m_pDockSite) m_pDockSite->ShowControlBar(this, FALSE, FALSE);
            break;
        case WM_SETTINGCHANGE: {
            const LRESULT r = CControlBar::WindowProc(message, wParam, lParam);
            BOOL full = FALSE;
            SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0);
            m_bDragShowContent = full;
            return r;
        }
        default: break;
    }
    return CControlBar::WindowProc(message, wParam, lParam);
}

BOOL CSizingControlBar::IsHorzDocked() const
{
    return m_nDockBarID == AFX_IDW_DOCKBAR_TOP || m_nDockBarID == AFX_IDW_DOCKBAR_BOTTOM;
}

BOOL CSizingControlBar::IsVertDocked() const
{
    return m_nDockBarID == AFX_IDW_DOCKBAR_LEFT || m_nDockBarID == AFX_IDW_DOCKBAR_RIGHT;
}

// Any other id counts as floating, including the initial 0 and a bar without a parent.
BOOL CSizingControlBar::IsFloating() const { return !IsHorzDocked() && !IsVertDocked(); }

UINT CSizingControlBar::GetEdgeHTCode(int edge)
{
    switch (edge) {
        case 0: return static_cast<UINT>(HTLEFT);
        case 1: return static_cast<UINT>(HTTOP);
        case 2: return static_cast<UINT>(HTRIGHT);
        case 3: return static_cast<UINT>(HTBOTTOM);
        default: return 0;
    }
}

// Answers the size for a dock side. Outside the stretch case it also settles the whole row, but
// just once per request: m_bParentSizing must be set and this bar must be the row's first sizing
// bar.
CSize CSizingControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    if (stretch) return horz ? CSize(32767, m_szHorz.cy) : CSize(m_szVert.cx, 32767);
    if (m_pDockBar) {
        CTypedPtrArray<CPtrArray, CSizingControlBar*> bars;
        GetRowSizingBars(bars);
        AFX_SIZEPARENTPARAMS layout;
        // During a layout query no deferred move is opened, so the bars get a null handle.
        layout.hDWP = m_pDockBar->m_bLayoutQuery ? nullptr : BeginDeferWindowPos(bars.GetSize());
        for (int i = 0; i < bars.GetSize(); ++i) bars[i]->RecalcDelayShow(&layout);
        if (layout.hDWP) EndDeferWindowPos(layout.hDWP);

        CRect rc = m_pDockBar->m_rectLayout;
        if (rc.IsRectEmpty() && m_pDockSite) m_pDockSite->GetClientRect(&rc);
        // The 2 px corrections go with the 2 px by which neighbouring bars overlap in
        // NegociateSpace and AlignControlBars.
        const int length = horz ? rc.Width() + 2 : rc.Height() - 2;
        if (IsVisible() && !IsFloating() && m_bParentSizing && bars.GetSize() > 0 && bars[0] == this)
            if (NegociateSpace(length, horz)) AlignControlBars();
    }
    // Cleared on each unstretched call, so a later size question does not divide the row again
    // until CalcDynamicLayout sets it anew.
    m_bParentSizing = FALSE;
    const CSize size = horz ? m_szHorz : m_szVert;
    return CSize(std::max(size.cx, m_szMin.cx), std::max(size.cy, m_szMin.cy));
}

CSize CSizingControlBar::CalcDynamicLayout(int length, DWORD mode)
{
    if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
        // A length of -1 asks for the docked size without proposing one. The flag tells
        // CalcFixedLayout that the row may have to be divided again.
        if (length == -1) m_bParentSizing = TRUE;
        return CControlBar::CalcDynamicLayout(length, mode);
    }
    // Without LM_MRUWIDTH or LM_COMMIT the length is a proposed floating size: the height with
    // LM_LENGTHY, else the width. With either flag the stored size is answered, raised to the
    // minimum if needed.
    if (!(mode & (LM_MRUWIDTH | LM_COMMIT))) {
        if (mode & LM_LENGTHY) m_szFloat.cy = length;
        else m_szFloat.cx = length;
    }
    m_szFloat.cx = std::max(m_szFloat.cx, m_szMin.cx);
    m_szFloat.cy = std::max(m_szFloat.cy, m_szMin.cy);
    return m_szFloat;
}

namespace {

// Built whole, whatever the profile name's length.
std::string sectionOf(const char* profileName, UINT id)
{
    // Profile "Main" and id 100 give "Main-SCBar-100". The id is printed as a signed int, so
    // 0xFFFFFFFF would read -1.
    return std::string(profileName ? profileName : "") + "-SCBar-" + std::to_string(static_cast<int>(id));
}

}  // namespace

// Needs the window, because its control id is part of the section name. It just fills the three
// sizes; the next layout makes them visible.
void CSizingControlBar::LoadState(const char* profileName)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const std::string section = sectionOf(profileName, static_cast<UINT>(GetDlgCtrlID()));
    const auto read = [&](const char* key, LONG& value, LONG minimum) {
        // The current size is the default for a missing key. The cast keeps a stored negative
        // number negative, so -5 is raised to the minimum instead of becoming a huge width.
        value = std::max<LONG>(minimum, static_cast<int>(app->GetProfileInt(section.c_str(), key, value)));
    };
    read("sizeHorzCX", m_szHorz.cx, m_szMin.cx);
    read("sizeHorzCY", m_szHorz.cy, m_szMin.cy);
    read("sizeVertCX", m_szVert.cx, m_szMin.cx);
    read("sizeVertCY", m_szVert.cy, m_szMin.cy);
    read("sizeFloatCX", m_szFloat.cx, m_szMin.cx);
    read("sizeFloatCY", m_szFloat.cy, m_szMin.cy);
}

void CSizingControlBar::SaveState(const char* profileName)
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    const std::string section = sectionOf(profileName, static_cast<UINT>(GetDlgCtrlID()));
    app->WriteProfileInt(section.c_str(), "sizeHorzCX", m_szHorz.cx);
    app->WriteProfileInt(section.c_str(), "sizeHorzCY", m_szHorz.cy);
    app->WriteProfileInt(section.c_str(), "sizeVertCX", m_szVert.cx);
    app->WriteProfileInt(section.c_str(), "sizeVertCY", m_szVert.cy);
    app->WriteProfileInt(section.c_str(), "sizeFloatCX", m_szFloat.cx);
    app->WriteProfileInt(section.c_str(), "sizeFloatCY", m_szFloat.cy);
}

// Reaches the bars whose windows exist at this moment, so it belongs after their creation, and
// GlobalSaveState before their destruction.
void CSizingControlBar::GlobalLoadState(const char* profileName)
{
    for (int i = 0; i < m_arrBars().GetSize(); ++i) m_arrBars()[i]->LoadState(profileName);
}

void CSizingControlBar::GlobalSaveState(const char* profileName)
{
    for (int i = 0; i < m_arrBars().GetSize(); ++i) m_arrBars()[i]->SaveState(profileName);
}

// ---- the dock row ----

BOOL CSizingControlBar::IsSideTracking() const
{
    return IsHorzDocked() ? (m_htEdge == static_cast<UINT>(HTLEFT) || m_htEdge == static_cast<UINT>(HTRIGHT))
                          : (m_htEdge == static_cast<UINT>(HTTOP) || m_htEdge == static_cast<UINT>(HTBOTTOM));
}

namespace {

// A dock bar's array can also hold a small control id as the placeholder of a bar that is not
// docked there. Values below 0x10000 are such ids or the null row separator and must not be
// dereferenced.
bool isBarEntry(void* p) { return reinterpret_cast<std::uintptr_t>(p) >= 0x10000; }

}  // namespace

// Rows are runs of entries between nulls. In [0, A, B, 0, C, 0] bar B gets first 1, last 2 and
// self 2. All three stay -1 when the bar has no dock bar or is not in its array, which callers
// test through self.
void CSizingControlBar::GetRowInfo(int& first, int& last, int& self)
{
    first = last = self = -1;
    if (!m_pDockBar) return;
    const CPtrArray& a = m_pDockBar->m_arrBars;
    self = m_pDockBar->FindBar(this);
    if (self < 0) return;
    first = 0;
    for (int i = self - 1; i >= 0; --i)
        if (!a[i]) {
            first = i + 1;
            break;
        }
    last = a.GetSize() - 1;
    for (int i = self + 1; i < a.GetSize(); ++i)
        if (!a[i]) {
            last = i - 1;
            break;
        }
}

// Collects the visible sizing bars in array order, so index neighbours here are neighbours on
// screen for tracking and edges.
void CSizingControlBar::GetRowSizingBars(CTypedPtrArray<CPtrArray, CSizingControlBar*>& bars)
{
    bars.RemoveAll();
    int first, last, self;
    GetRowInfo(first, last, self);
    if (self < 0) return;
    for (int i = first; i <= last; ++i) {
        void* p = m_pDockBar->m_arrBars[i];
        if (!isBarEntry(p)) continue;
        auto* bar = static_cast<CControlBar*>(p);
        if (!bar->IsVisible()) continue;
        if (FindSizingBar(bar) >= 0) bars.Add(static_cast<CSizingControlBar*>(bar));
    }
}

// Works on the stored sizes alone; AlignControlBars then moves the windows. Lengths are summed
// less 2 px per bar for the overlap. Two bars 200 long with 300 available give 396 against 300, so
// d is -96 and each ends at 152.
BOOL CSizingControlBar::NegociateSpace(int lengthTotal, BOOL horz)
{
    int first, last, self;
    GetRowInfo(first, last, self);
    if (self < 0) return FALSE;
    CPtrArray& a = m_pDockBar->m_arrBars;
    int available = lengthTotal;
    int visible = 0;
    for (int i = first; i <= last; ++i) {
        if (!isBarEntry(a[i])) continue;
        auto* bar = static_cast<CControlBar*>(a[i]);
        if (!bar->IsVisible()) continue;
        ++visible;
        // Other bars have a fixed length, which is taken off the space to share.
        if (FindSizingBar(bar) >= 0) continue;
        CRect r;
        bar->GetWindowRect(&r);
        available -= (horz ? r.Width() : r.Height()) - 2;
    }
    CTypedPtrArray<CPtrArray, CSizingControlBar*> bars;
    GetRowSizingBars(bars);
    int actual = 0, needed = 2, thickness = 0;
    for (int i = 0; i < bars.GetSize(); ++i) {
        const CSizingControlBar* b = bars[i];
        actual += (horz ? b->m_szHorz.cx : b->m_szVert.cy) - 2;
        needed += (horz ? b->m_szMin.cx : b->m_szMin.cy) - 2;
        thickness = std::max<int>(thickness, horz ? b->m_szHorz.cy : b->m_szVert.cx);
    }
    // Even at their minimum lengths the sizing bars do not fit. A bar alone in its row cannot gain
    // by moving, so it stays.
    if (needed > available) {
        if (visible <= 1) return FALSE;
        // A row of its own just below this one (after the separator ending it).
        if (last + 1 >= a.GetSize()) a.Add(nullptr);
        // The new entries go in behind this bar, so self still points at the old entry when it is
        // removed. With [0, A, B, 0] and A moving, the array becomes [0, A, B, 0, A, 0] and then
        // [0, B, 0, A, 0].
        a.InsertAt(last + 2, this);
        a.InsertAt(last + 3, nullptr);
        a.RemoveAt(self);
        if (m_pDockSite) m_pDockSite->DelayRecalcLayout();
        return FALSE;
    }
    // The row is as thick as its thickest bar, so all its sizing bars take that value.
    for (int i = 0; i < bars.GetSize(); ++i) {
        if (horz) bars[i]->m_szHorz.cy = thickness;
        else bars[i]->m_szVert.cx = thickness;
    }
    int d = available - actual;
    if (d == 0) return TRUE;
    // One pixel at a time, the bars just shown keeping theirs in the first passes.
    for (;;) {
        bool changed;
        do {
            changed = false;
            for (int i = 0; i < bars.GetSize() && d != 0; ++i) {
                CSizingControlBar* b = bars[i];
                LONG& length = horz ? b->m_szHorz.cx : b->m_szVert.cy;
                const LONG minimum = horz ? b->m_szMin.cx : b->m_szMin.cy;
                // A bar at its minimum gives nothing more but may still grow.
                if (length <= minimum && d < 0) continue;
                if (b->m_bKeepSize) continue;
                length += d > 0 ? 1 : -1;
                d += d > 0 ? -1 : 1;
                changed = true;
            }
        } while (d != 0 && changed);
        // The keep flags hold for one round. If any was set, the loop runs again with those bars
        // taking their share too.
        bool kept = false;
        for (int i = 0; i < bars.GetSize(); ++i) {
            kept = kept || bars[i]->m_bKeepSize;
            bars[i]->m_bKeepSize = FALSE;
        }
        if (d == 0) return TRUE;
        if (!kept) return FALSE;  // nothing left that could change
    }
}

void CSizingControlBar::AlignControlBars()
{
    int first, last, self;
    GetRowInfo(first, last, self);
    if (self < 0) return;
    const BOOL horz = IsHorzDocked();
    bool moved = false;
    // Each bar starts 2 px before the previous one ends: a horizontal bar 200 wide at -2 puts the
    // next at 196.
    int position = horz ? -2 : 0;
    CRect dock;
    m_pDockBar->GetWindowRect(&dock);
    for (int i = first; i <= last; ++i) {
        void* p = m_pDockBar->m_arrBars[i];
        if (!isBarEntry(p)) continue;
        auto* bar = static_cast<CControlBar*>(p);
        if (!bar->IsVisible()) continue;
        CRect r;
        bar->GetWindowRect(&r);
        r.OffsetRect(-dock.left, -dock.top);
        const int k = FindSizingBar(bar);
        // A sizing bar is placed with its newly negotiated size, while other bars keep the size of
        // their window.
        if (k >= 0) r = CRect(r.TopLeft(), horz ? m_arrBars()[k]->m_szHorz : m_arrBars()[k]->m_szVert);
        if ((horz ? r.left : r.top) != position) {
            if (!horz) r.OffsetRect(0, position - r.top - 2);
            else if (m_nDockBarID == AFX_IDW_DOCKBAR_TOP) r.OffsetRect(position - r.left, -2);
            else r.OffsetRect(position - r.left, 0);
            bar->MoveWindow(&r);
            moved = true;
        }
        position += (horz ? r.Width() : r.Height()) - 2;
    }
    // Asked for just when a bar moved, so an already aligned row does not keep requesting layouts.
    if (moved && m_pDockSite) m_pDockSite->DelayRecalcLayout();
}

// ---- the non-client area ----

void CSizingControlBar::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* params)
{
    if (!params) return;
    const CRect window(params->rgrc[0]);
    CRect client = window;
    // The result is a 5 px frame plus the gripper strip, at the left when docked horizontally and
    // at the top when vertically. A 200 x 100 window docked at the top with the 12 px gripper gets
    // the client area (17, 5) to (195, 95).
    client.DeflateRect(5, 5);
    // The edges are worked out afresh each time: the side facing the frame's middle, then those
    // shared with a sizing neighbour in the row.
    m_dwSCBStyle &= ~SCBS_EDGEALL;
    switch (m_nDockBarID) {
        case AFX_IDW_DOCKBAR_TOP: m_dwSCBStyle |= SCBS_EDGEBOTTOM; client.DeflateRect(m_cyGripper, 0, 0, 0); break;
        case AFX_IDW_DOCKBAR_BOTTOM: m_dwSCBStyle |= SCBS_EDGETOP; client.DeflateRect(m_cyGripper, 0, 0, 0); break;
        case AFX_IDW_DOCKBAR_LEFT: m_dwSCBStyle |= SCBS_EDGERIGHT; client.DeflateRect(0, m_cyGripper, 0, 0); break;
        case AFX_IDW_DOCKBAR_RIGHT: m_dwSCBStyle |= SCBS_EDGELEFT; client.DeflateRect(0, m_cyGripper, 0, 0); break;
        default: break;
    }
    if (!IsFloating() && m_pDockBar) {
        CTypedPtrArray<CPtrArray, CSizingControlBar*> bars;
        GetRowSizingBars(bars);
        for (int i = 0; i < bars.GetSize(); ++i)
            if (bars[i] == this) {
                // A middle bar gets an edge on both sides, the first and last just towards their
                // neighbour.
                if (i > 0) m_dwSCBStyle |= IsHorzDocked() ? SCBS_EDGELEFT : SCBS_EDGETOP;
                if (i < bars.GetSize() - 1) m_dwSCBStyle |= IsHorzDocked() ? SCBS_EDGERIGHT : SCBS_EDGEBOTTOM;
            }
    }
    if (m_dwSCBStyle & SCBS_SHOWEDGES)
        client.DeflateRect((m_dwSCBStyle & SCBS_EDGELEFT) ? m_cxEdge : 0, (m_dwSCBStyle & SCBS_EDGETOP) ? m_cxEdge : 0,
                           (m_dwSCBStyle & SCBS_EDGERIGHT) ? m_cxEdge : 0,
                           (m_dwSCBStyle & SCBS_EDGEBOTTOM) ? m_cxEdge : 0);
    const CPoint origin = IsHorzDocked() ? CPoint(client.left - m_cyGripper - 1, client.top - 1)
                                         : CPoint(client.right - 11, client.top - m_cyGripper - 1);
    // Stored relative to the window, so it stays right when the bar moves. In the example above
    // the button's corner is (4, 4).
    m_biHide.ptOrg = CPoint(origin.x - window.left, origin.y - window.top);
    params->rgrc[0] = client;
}

void CSizingControlBar::OnNcPaint()
{
    CWindowDC dc(this);
    CRect client, bar;
    GetClientRect(&client);
    ClientToScreen(&client);
    GetWindowRect(&bar);
    client.OffsetRect(-bar.left, -bar.top);
    bar.OffsetRect(-bar.left, -bar.top);
    // From here on all is in window coordinates. Leaving out the client area keeps the fill from
    // painting over the dialog.
    dc.ExcludeClipRect(client.left, client.top, client.right, client.bottom);
    CRect draw = bar;
    DrawBorders(&dc, draw);
    dc.IntersectClipRect(&draw);
    ::win::FillRect(dc.m_hDC, &draw, GetSysColorBrush(COLOR_BTNFACE));
    if (m_dwSCBStyle & SCBS_SHOWEDGES) {
        CRect edge;
        for (int i = 0; i < 4; ++i)
            if (GetEdgeRect(bar, GetEdgeHTCode(i), edge))
                dc.Draw3dRect(&edge, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    }
    if (m_cyGripper && !IsFloating()) NcPaintGripper(&dc, client);
}

// Works in the coordinates of windowRect: the screen for hit tests, the window for painting. A
// code other than the four sides yields the whole rectangle and TRUE.
BOOL CSizingControlBar::GetEdgeRect(CRect windowRect, UINT hitTest, CRect& edge)
{
    edge = windowRect;
    if (m_dwSCBStyle & SCBS_SHOWEDGES) edge.DeflateRect(1, 1);
    const BOOL horz = IsHorzDocked();
    switch (hitTest) {
        case static_cast<UINT>(HTLEFT):
            if (!(m_dwSCBStyle & SCBS_EDGELEFT)) return FALSE;
            edge.right = edge.left + m_cxEdge;
            // Docked horizontally, the left and right edges stop short of the corners; docked
            // vertically, the top and bottom ones do. This keeps crossing edges from overlapping.
            edge.DeflateRect(0, horz ? m_cxEdge : 0);
            break;
        case static_cast<UINT>(HTTOP):
            if (!(m_dwSCBStyle & SCBS_EDGETOP)) return FALSE;
            edge.bottom = edge.top + m_cxEdge;
            edge.DeflateRect(horz ? 0 : m_cxEdge, 0);
            break;
        case static_cast<UINT>(HTRIGHT):
            if (!(m_dwSCBStyle & SCBS_EDGERIGHT)) return FALSE;
            edge.left = edge.right - m_cxEdge;
            edge.DeflateRect(0, horz ? m_cxEdge : 0);
            break;
        case static_cast<UINT>(HTBOTTOM):
            if (!(m_dwSCBStyle & SCBS_EDGEBOTTOM)) return FALSE;
            edge.top = edge.bottom - m_cxEdge;
            edge.DeflateRect(horz ? 0 : m_cxEdge, 0);
            break;
        default: break;
    }
    return TRUE;
}

// Draws two raised lines, each 3 px thick, in the strip beside the client area. With the client
// area (17, 5) to (195, 95) they span x 6 to 9 and 9 to 12, starting at y 18, below the button.
void CSizingControlBar::NcPaintGripper(CDC* dc, CRect clientInWindow)
{
    CRect g = clientInWindow;
    const CRect button = m_biHide.GetRect();
    const BOOL horz = IsHorzDocked();
    g.DeflateRect(1, 1);
    if (horz) {
        g.left -= m_cyGripper;
        g.right = g.left + 3;
        g.top = button.bottom + 3;
    } else {
        g.top -= m_cyGripper;
        g.bottom = g.top + 3;
        g.right = button.left - 3;
    }
    dc->Draw3dRect(&g, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    g.OffsetRect(horz ? 3 : 0, horz ? 0 : 3);
    dc->Draw3dRect(&g, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    m_biHide.Paint(dc);
}

void CSizingControlBar::CloseButton::Paint(CDC* dc) const
{
    const CRect r = GetRect();
    if (bPushed) dc->Draw3dRect(&r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (bRaised) dc->Draw3dRect(&r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    const COLORREF oldText = dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CFont font;
    // The size is in tenths of a point and shrinks as the resolution grows, so the cross stays
    // about 8 px high in the 11 px button: 60 at 96 dpi, 30 at 192.
    font.CreatePointFont(MulDiv(60, 96, dc->GetDeviceCaps(LOGPIXELSX)), "Marlett");
    CFont* oldFont = dc->SelectObject(&font);
    dc->TextOut(ptOrg.x + 2, ptOrg.y + 2, CString("r"));  // the close cross
    // The font must be out of the DC before its destructor deletes it.
    dc->SelectObject(oldFont);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldText);
}

LRESULT CSizingControlBar::OnNcHitTest(CPoint screenPoint)
{
    if (IsFloating()) return CControlBar::OnNcHitTest(screenPoint);
    CRect bar, edge;
    GetWindowRect(&bar);
    // The edges come first and their codes lead WM_NCLBUTTONDOWN to StartTracking.
    for (int i = 0; i < 4; ++i)
        if (GetEdgeRect(bar, GetEdgeHTCode(i), edge) && edge.PtInRect(screenPoint)) return GetEdgeHTCode(i);
    CRect button = m_biHide.GetRect();
    button.OffsetRect(bar.left, bar.top);
    if (button.PtInRect(screenPoint)) return HTCLOSE;
    // The gripper acts as client area: a click there drags the bar.
    return HTCLIENT;
}

// Polls the cursor on each update instead of following mouse messages, so the button also loses
// its highlight once the cursor has left the bar.
void CSizingControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL)
{
    POINT cursor;
    GetCursorPos(&cursor);
    const bool hovered = OnNcHitTest(CPoint(cursor)) == HTCLOSE;
    const bool down = GetKeyState(VK_LBUTTON) < 0;
    const BOOL wasPushed = m_biHide.bPushed, wasRaised = m_biHide.bRaised;
    m_biHide.bPushed = hovered && down;
    m_biHide.bRaised = hovered && !down;
    // Repainting just on a change avoids flicker, since updates come often.
    if (m_biHide.bPushed != wasPushed || m_biHide.bRaised != wasRaised) SendMessage(WM_NCPAINT);
}

// ---- the mouse ----

void CSizingControlBar::OnLButtonDown(UINT flags, CPoint point)
{
    if (m_pDockBar && m_pDockContext) {
        // The drag context takes screen coordinates.
        ClientToScreen(&point);
        m_pDockContext->StartDrag(point);
        return;
    }
    CControlBar::OnLButtonDown(flags, point);
}

void CSizingControlBar::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (m_pDockBar && m_pDockContext) {
        m_pDockContext->ToggleDocking();
        return;
    }
    CControlBar::OnLButtonDblClk(flags, point);
}

void CSizingControlBar::OnMouseMove(UINT flags, CPoint point)
{
    if (m_bTracking) OnTrackUpdateSize(point);
    CControlBar::OnMouseMove(flags, point);
}

void CSizingControlBar::OnLButtonUp(UINT flags, CPoint point)
{
    if (m_bTracking) StopTracking();
    CControlBar::OnLButtonUp(flags, point);
}

void CSizingControlBar::OnRButtonDown(UINT flags, CPoint point)
{
    if (m_bTracking) StopTracking();
    CControlBar::OnRButtonDown(flags, point);
}

void CSizingControlBar::OnCaptureChanged(CWnd* wnd)
{
    // Losing the capture to another window ends the drag, as no button-up would arrive any more.
    if (m_bTracking && (!wnd || wnd->m_hWnd != m_hWnd)) StopTracking();
    CControlBar::OnCaptureChanged(wnd);
}

// ---- dragging an edge ----

void CSizingControlBar::StartTracking(UINT hitTest)
{
    if (!m_pDockBar || !m_pDockSite) return;
    SetCapture();
    // Finishes pending painting first, so it cannot wipe out parts of the inverted tracker drawn
    // at the end.
    RedrawWindow(nullptr, nullptr, RDW_ALLCHILDREN | RDW_UPDATENOW);
    const BOOL horz = IsHorzDocked();
    m_szOld = horz ? m_szHorz : m_szVert;
    CRect window, edge;
    GetWindowRect(&window);
    GetEdgeRect(window, hitTest, edge);
    // Movement is measured from the edge's middle, not from the point clicked.
    m_ptOld = edge.CenterPoint();
    // Must be set before IsSideTracking and OnTrackInvertTracker, which read it.
    m_htEdge = hitTest;
    m_bTracking = TRUE;

    CTypedPtrArray<CPtrArray, CSizingControlBar*> bars;
    GetRowSizingBars(bars);
    m_szMinT = m_szMin;
    for (int i = 0; i < bars.GetSize(); ++i) {
        // All bars of the row share one thickness, so the largest minimum among them is the limit.
        if (horz) m_szMinT.cy = std::max(m_szMinT.cy, bars[i]->m_szMin.cy);
        else m_szMinT.cx = std::max(m_szMinT.cx, bars[i]->m_szMin.cx);
    }
    if (!IsSideTracking()) {
        // The thickness grows into the frame's free area at most.
        RECT free{};
        m_pDockSite->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &free, nullptr);
        m_szMaxT = m_szOld + CRect(free).Size() - CSize(4, 4);
    } else {
        int self = 0;
        while (self < bars.GetSize() && bars[self] != this) ++self;
        const bool before = m_htEdge == static_cast<UINT>(HTTOP) || m_htEdge == static_cast<UINT>(HTLEFT);
        const int neighbour = before ? self - 1 : self + 1;
        if (neighbour < 0 || neighbour >= bars.GetSize()) {
            m_szMaxT = m_szOld;
        } else {
            const CSizingControlBar* n = bars[neighbour];
            // The bar can grow by what the neighbour can give: one 200 long with a minimum of 33
            // gives 167. Without a neighbour on that side it cannot grow.
            m_szMaxT = m_szOld + (horz ? n->m_szHorz : n->m_szVert) - n->m_szMin;
        }
    }
    OnTrackInvertTracker();
}

void CSizingControlBar::StopTracking()
{
    // Inverting again erases the tracker, which needs the edge and sizes still as they were drawn.
    OnTrackInvertTracker();
    // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED would otherwise enter StopTracking a
    // second time and redraw the tracker.
    m_bTracking = FALSE;
    ReleaseCapture();
    if (m_pDockSite) m_pDockSite->DelayRecalcLayout();
}

// The size is computed from the one at the start of the drag, so clamped moves leave no error
// behind. Dragging the left or top edge outwards gives a negative delta, hence the subtraction.
void CSizingControlBar::OnTrackUpdateSize(CPoint& point)
{
    CPoint pt = point;
    ClientToScreen(&pt);
    const CSize delta = pt - m_ptOld;
    CSize size = m_szOld;
    switch (m_htEdge) {
        case static_cast<UINT>(HTLEFT): size.cx -= delta.cx; break;
        case static_cast<UINT>(HTTOP): size.cy -= delta.cy; break;
        case static_cast<UINT>(HTRIGHT): size.cx += delta.cx; break;
        case static_cast<UINT>(HTBOTTOM): size.cy += delta.cy; break;
        default: break;
    }
    size.cx = std::max(m_szMinT.cx, std::min(m_szMaxT.cx, size.cx));
    size.cy = std::max(m_szMinT.cy, std::min(m_szMaxT.cy, size.cy));
    const BOOL horz = IsHorzDocked();
    CSize& current = horz ? m_szHorz : m_szVert;
    if (size == current) return;
    // Erases the tracker at the old size; the call near the end draws it at the new one. The sizes
    // may change just between the two.
    OnTrackInvertTracker();
    const CSize change = size - current;
    current = size;
    CTypedPtrArray<CPtrArray, CSizingControlBar*> bars;
    GetRowSizingBars(bars);
    if (!IsSideTracking()) {
        // The whole row follows, since NegociateSpace would bring a single thinner bar back to the
        // thickest.
        for (int i = 0; i < bars.GetSize(); ++i) {
            if (horz) bars[i]->m_szHorz.cy = size.cy;
            else bars[i]->m_szVert.cx = size.cx;
        }
    } else {
        int self = 0;
        while (self < bars.GetSize() && bars[self] != this) ++self;
        const bool before = m_htEdge == static_cast<UINT>(HTTOP) || m_htEdge == static_cast<UINT>(HTLEFT);
        const int neighbour = before ? self - 1 : self + 1;
        if (neighbour >= 0 && neighbour < bars.GetSize()) {
            // The neighbour loses what this bar gains, so the row's length stays the same: 200 and
            // 200 become 230 and 170.
            if (horz) bars[neighbour]->m_szHorz.cx -= change.cx;
            else bars[neighbour]->m_szVert.cy -= change.cy;
        }
    }
    OnTrackInvertTracker();
    // With full-content dragging the layout follows each step; otherwise the tracker line moves
    // and StopTracking requests the layout.
    if (m_bDragShowContent && m_pDockSite) m_pDockSite->DelayRecalcLayout();
}

namespace {

// The halftone brush as a solid mid grey: inverting with it twice leaves
// the pixels as they were (pattern brushes are not in the GDI subset).
HBRUSH halftoneBrush()
{
    static HBRUSH brush = CreateSolidBrush(RGB(128, 128, 128));
    return brush;
}

}  // namespace

void CSizingControlBar::OnTrackInvertTracker()
{
    if (m_bDragShowContent || !m_pDockBar || !m_pDockSite) return;
    const BOOL horz = IsHorzDocked();
    CRect bar, dock, frame, r;
    GetWindowRect(&bar);
    m_pDockBar->GetWindowRect(&dock);
    m_pDockSite->GetWindowRect(&frame);
    GetEdgeRect(bar, m_htEdge, r);
    // A thickness drag shows a line along the whole dock bar, a length drag just the bar's own
    // edge.
    if (!IsSideTracking())
        r = horz ? CRect(dock.left + 1, r.top, dock.right - 1, r.bottom) : CRect(r.left, dock.top + 1, r.right, dock.bottom - 1);
    r.OffsetRect(-frame.left, -frame.top);
    // The window has not been laid out since the drag began, so the line is its old edge shifted
    // by the size change.
    CSize moved = (horz ? m_szHorz : m_szVert) - m_szOld;
    const UINT e = m_htEdge;
    // On these edges growth moves the line left or up. At the top dock a left edge with the width
    // going from 200 to 230 is drawn 30 px further left.
    const bool flip = (m_nDockBarID == AFX_IDW_DOCKBAR_LEFT && e == static_cast<UINT>(HTTOP)) ||
                      (m_nDockBarID == AFX_IDW_DOCKBAR_RIGHT && e != static_cast<UINT>(HTBOTTOM)) ||
                      (m_nDockBarID == AFX_IDW_DOCKBAR_TOP && e == static_cast<UINT>(HTLEFT)) ||
                      (m_nDockBarID == AFX_IDW_DOCKBAR_BOTTOM && e != static_cast<UINT>(HTRIGHT));
    if (flip) moved = CSize(-moved.cx, -moved.cy);
    r.OffsetRect(moved);
    // A DC of the frame's whole window, matching the offset by the frame's corner above.
    HDC dc = GetDCEx(m_pDockSite->m_hWnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    if (!dc) return;
    HGDIOBJ old = SelectObject(dc, halftoneBrush());
    PatBlt(dc, r.left, r.top, r.Width(), r.Height(), PATINVERT);
    SelectObject(dc, old);
    ::win::ReleaseDC(m_pDockSite->m_hWnd, dc);
}
