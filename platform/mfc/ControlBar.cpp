// Control bars, dock bars, mini frames, the dock context and the frame's
// side of docking.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/mfc/AfxDock.h"

namespace win {

// A batch of pending window placements. BeginDeferWindowPos allocates it, DeferWindowPos fills it
// and EndDeferWindowPos applies and deletes it, so a batch that never reaches EndDeferWindowPos
// leaks. DeferWindowPos keeps one entry per window.
struct HDWP__ {
    struct Pos {
        HWND hwnd;
        HWND after;
        int x, y, cx, cy;
        UINT flags;
    };
    std::vector<Pos> positions;
};

// The count is only a reservation hint: a negative one becomes 0, and the vector grows past it
// when more windows are added.
HDWP BeginDeferWindowPos(int count)
{
    auto* batch = new HDWP__;
    batch->positions.reserve(static_cast<std::size_t>(std::max(count, 0)));
    return batch;
}

// Returns the batch it was given, or null for a null batch. Merging matters when a bar is shown
// and moved in one layout: RecalcDelayShow queues SWP_SHOWWINDOW with SWP_NOMOVE and SWP_NOSIZE,
// then AfxRepositionWindow queues a rectangle. The single entry ends with that rectangle, both
// "no" flags cleared and the show flag kept.
HDWP DeferWindowPos(HDWP batch, HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    if (!batch) return nullptr;
    for (auto& p : batch->positions)
        if (p.hwnd == hwnd) {
            // A later position of the same window replaces the geometry and adds its flags.
            if (!(flags & SWP_NOMOVE)) p.x = x, p.y = y, p.flags &= ~SWP_NOMOVE;
            if (!(flags & SWP_NOSIZE)) p.cx = cx, p.cy = cy, p.flags &= ~SWP_NOSIZE;
            // SWP_NOMOVE and SWP_NOSIZE are left out here, so a later call that only shows or
            // hides does not cancel a move or size already queued.
            p.flags |= flags & ~(SWP_NOMOVE | SWP_NOSIZE);
            return batch;
        }
    batch->positions.push_back({hwnd, insertAfter, x, y, cx, cy, flags});
    return batch;
}

// Applies the entries in the order their windows were first added. A window destroyed in the
// meantime is skipped and does not count as a failure. The batch is deleted even when a placement
// fails, so the handle must not be used afterwards.
BOOL EndDeferWindowPos(HDWP batch)
{
    if (!batch) return FALSE;
    BOOL ok = TRUE;
    for (const auto& p : batch->positions)
        if (IsWindow(p.hwnd) && !SetWindowPos(p.hwnd, p.after, p.x, p.y, p.cx, p.cy, p.flags)) ok = FALSE;
    delete batch;
    return ok;
}

}  // namespace win

namespace afx {

namespace {

constexpr int kBorder2 = 2;  // twice the border width: bars overlap by it

// Non-null entries below 0x10000 are treated as numbers, not pointers, and must not be
// dereferenced. They are neither a bar nor the null that ends a row.
bool isHiddenEntry(void* p) { return p && reinterpret_cast<std::uintptr_t>(p) < 0x10000; }

// The search starts at the parent, so a frame is never its own result. For a bar in a mini frame
// the result is that mini frame, not the main frame; GetDockingFrame makes the further step.
CFrameWnd* parentFrameOf(const CWnd* wnd)
{
    for (CWnd* w = wnd ? wnd->GetParent() : nullptr; w; w = w->GetParent())
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(w->m_hWnd))) return frame;
    return nullptr;
}

// The window's rectangle in its parent's client coordinates, or in screen coordinates when it has
// no parent. Layout rectangles are in the same client coordinates, so the two can be compared
// directly.
CRect rectInParent(HWND hwnd)
{
    RECT r;
    GetWindowRect(hwnd, &r);
    HWND parent = GetParent(hwnd);
    POINT tl{r.left, r.top}, br{r.right, r.bottom};
    if (parent) {
        ScreenToClient(parent, &tl);
        ScreenToClient(parent, &br);
    }
    return CRect(tl, br);
}

// Runs parallel to kDockBarStyles: index i names the same side in both. The order is also the
// order of preference, top, bottom, left, right, when several sides would do.
const UINT kDockBarIds[4] = {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_BOTTOM, AFX_IDW_DOCKBAR_LEFT,
                             AFX_IDW_DOCKBAR_RIGHT};
const DWORD kDockBarStyles[4] = {CBRS_ALIGN_TOP, CBRS_ALIGN_BOTTOM, CBRS_ALIGN_LEFT, CBRS_ALIGN_RIGHT};

}  // namespace

// Does nothing for a layout without a batch, which is how a measuring pass reaches this code
// without moving windows. With a batch the move is queued; with no layout at all it happens at
// once.
void AfxRepositionWindow(AFX_SIZEPARENTPARAMS* layout, HWND hwnd, const RECT* rect)
{
    if (!rect || (layout && !layout->hDWP)) return;
    // A window already in place is not queued, which spares it a needless positioning call.
    if (rectInParent(hwnd) == *rect) return;
    const CRect r(*rect);
    if (layout)
        layout->hDWP = DeferWindowPos(layout->hDWP, hwnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                                      SWP_NOACTIVATE | SWP_NOZORDER);
    else
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
}

// ---- CControlBar ----

namespace {

// Out of its row and its frames' lists, with no layout (shutting down).
void leaveDockSite(CControlBar* bar)
{
    if (CDockBar* dock = bar->m_pDockBar) {
        const int at = dock->FindBar(bar);
        if (at >= 0) {
            auto& a = dock->m_arrBars;
            a.RemoveAt(at);
            // Taking out the only bar of a row leaves two row ends side by side, and one must go.
            // From [null, A, null, B, null], removing A gives [null, null, B, null], and this
            // makes it [null, B, null].
            if (at > 0 && at < a.GetSize() && !a[at - 1] && !a[at]) a.RemoveAt(at);
        }
        bar->m_pDockBar = nullptr;
    }
    // All frames are searched, not just m_pDockSite, so that no list keeps a pointer to a bar that
    // is going away.
    for (CFrameWnd* frame : frameWindows()) {
        auto& bars = frame->m_listControlBars;
        bars.erase(std::remove(bars.begin(), bars.end(), bar), bars.end());
    }
}

}  // namespace

// OnDestroy has normally left the dock site already, and the second call then finds nothing to
// remove. It matters for a bar deleted without that handler having run. The dock context belongs
// to the bar and ends with it.
CControlBar::~CControlBar()
{
    leaveDockSite(this);
    delete m_pDockContext;
    m_pDockContext = nullptr;
}

// Without stretching, the present window size is the answer. With it, the length becomes 32767,
// meaning as long as possible, and OnSizeParent cuts that down to the room available.
CSize CControlBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CRect r;
    GetWindowRect(&r);
    CSize size = r.Size();
    if (stretch) {
        if (horz) size.cx = 32767;
        else size.cy = 32767;
    }
    return size;
}

// Ignores the requested length and reduces the mode to its stretch and horizontal bits, so
// LM_MRUWIDTH and the docking bits make no difference here.
CSize CControlBar::CalcDynamicLayout(int, DWORD mode)
{
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

// Can be called again to change the allowed sides; the existing context, with its remembered
// positions, is kept.
void CControlBar::EnableDocking(DWORD dockStyle)
{
    m_dwDockStyle = dockStyle;
    if (!m_pDockContext) m_pDockContext = new CDockContext(this);
}

BOOL CControlBar::IsFloating() const { return m_pDockBar && m_pDockBar->m_bFloating; }

// Answers for the state the bar is about to have: a pending hide counts as hidden and a pending
// show as visible. Layout can thus give or take the room before the window itself changes.
BOOL CControlBar::IsVisible() const
{
    if (m_nStateFlags & delayHide) return FALSE;
    return (m_nStateFlags & delayShow) || (GetStyle() & WS_VISIBLE);
}

// For a floating bar the mini frame is swapped for the frame it docks to. With no frame among its
// ancestors, the bar falls back on the site noted in OnCreate.
CFrameWnd* CControlBar::GetDockingFrame() const
{
    CFrameWnd* frame = parentFrameOf(this);
    if (auto* mini = dynamic_cast<CMiniDockFrameWnd*>(frame)) frame = mini->m_pDockSite;
    return frame ? frame : m_pDockSite;
}

// Records a request only if it differs from the window's present state, after dropping any earlier
// one. Asking to show a hidden bar and then to hide it therefore leaves nothing pending.
void CControlBar::DelayShow(BOOL show)
{
    m_nStateFlags &= ~(delayHide | delayShow);
    const bool visible = (GetStyle() & WS_VISIBLE) != 0;
    if (show && !visible) m_nStateFlags |= delayShow;
    else if (!show && visible) m_nStateFlags |= delayHide;
}

// Returns the bar's style with WS_VISIBLE as it will be once the pending request is carried out.
// The request is queued and its flag cleared only when there is a batch; a measuring pass leaves
// it for the real pass that follows.
DWORD CControlBar::RecalcDelayShow(AFX_SIZEPARENTPARAMS* layout)
{
    // The bar style with the window's own bits.
    DWORD style = (m_dwStyle & CBRS_ALL) | (GetStyle() & ~CBRS_ALL);
    if (!(m_nStateFlags & (delayHide | delayShow))) return style;
    UINT swp = 0;
    if (m_nStateFlags & delayHide) {
        if (style & WS_VISIBLE) swp = SWP_HIDEWINDOW;
    } else if (!(style & WS_VISIBLE)) {
        swp = SWP_SHOWWINDOW;
    }
    // The window already is as requested, so the request is simply dropped.
    if (!swp) {
        m_nStateFlags &= ~(delayHide | delayShow);
        return style;
    }
    style ^= WS_VISIBLE;
    if (layout && layout->hDWP) {
        m_nStateFlags &= ~(delayHide | delayShow);
        layout->hDWP = DeferWindowPos(layout->hDWP, m_hWnd, nullptr, 0, 0, 0, 0,
                                      swp | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return style;
}

// Moves each bordered side in by 2. Applied to an empty rectangle with all four borders it gives
// (2, 2, -2, -2), from which CDockBar::CalcFixedLayout reads the 4 units the borders add to each
// dimension.
void CControlBar::CalcInsideRect(CRect& rect, BOOL) const
{
    if (m_dwStyle & CBRS_BORDER_LEFT) rect.left += kBorder2;
    if (m_dwStyle & CBRS_BORDER_TOP) rect.top += kBorder2;
    if (m_dwStyle & CBRS_BORDER_RIGHT) rect.right -= kBorder2;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) rect.bottom -= kBorder2;
}

// Draws lines one pixel thick but shrinks rect by 2 on each bordered side, so the caller can go on
// to paint the inside. With no dc or no borders, rect stays as it was.
void CControlBar::DrawBorders(CDC* dc, CRect& rect)
{
    if (!dc || !(m_dwStyle & CBRS_BORDER_ANY)) return;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    if (m_dwStyle & CBRS_BORDER_LEFT) dc->FillSolidRect(rect.left, rect.top, 1, rect.Height(), shadow);
    if (m_dwStyle & CBRS_BORDER_TOP) dc->FillSolidRect(rect.left, rect.top, rect.Width(), 1, shadow);
    if (m_dwStyle & CBRS_BORDER_RIGHT) dc->FillSolidRect(rect.right - 1, rect.top, 1, rect.Height(), shadow);
    if (m_dwStyle & CBRS_BORDER_BOTTOM) dc->FillSolidRect(rect.left, rect.bottom - 1, rect.Width(), 1, shadow);
    CalcInsideRect(rect, (m_dwStyle & CBRS_ORIENT_HORZ) != 0);
}

int CControlBar::OnCreate(CREATESTRUCT* cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    // Only a bar created directly under a frame registers itself. m_pDockSite then stays the same
    // when docking moves the bar under a dock bar or mini frame, which is why GetDockingFrame can
    // fall back on it.
    if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(::win::GetParent(m_hWnd)))) {
        m_pDockSite = frame;
        auto& bars = frame->m_listControlBars;
        if (std::find(bars.begin(), bars.end(), this) == bars.end()) bars.push_back(this);
    }
    return 0;
}

void CControlBar::OnDestroy()
{
    // Releasing the capture sends WM_CAPTURECHANGED, and OnDragMessage ends the drag on it while
    // the bar's window still exists.
    if (m_pDockContext && m_pDockContext->IsDragging() && ::win::GetCapture() == m_hWnd) ReleaseCapture();
    leaveDockSite(this);
    CWnd::OnDestroy();
}

// During a drag the dock context sees each message first. Those it consumes stop here; the others,
// WM_CAPTURECHANGED among them, get their normal handling.
LRESULT CControlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pDockContext && m_pDockContext->IsDragging() && m_pDockContext->OnDragMessage(message, wParam, lParam))
        return 0;
    switch (message) {
        case WM_SIZEPARENT: return OnSizeParent(reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam));
        case WM_IDLEUPDATECMDUI: {
            // Carries out a show or hide that no layout has applied yet. The flags are cleared
            // before SetWindowPos, so code run by that call finds no request still pending.
            const bool visible = (GetStyle() & WS_VISIBLE) != 0;
            UINT swp = 0;
            if ((m_nStateFlags & delayHide) && visible) swp = SWP_HIDEWINDOW;
            else if ((m_nStateFlags & delayShow) && !visible) swp = SWP_SHOWWINDOW;
            m_nStateFlags &= ~(delayShow | delayHide);
            if (swp) SetWindowPos(nullptr, 0, 0, 0, 0, swp | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            // Commands are updated only for a bar that can be seen, which also requires its dock
            // bar to be visible. The target for a floating bar is its mini frame.
            if ((GetStyle() & WS_VISIBLE) && (!m_pDockBar || (m_pDockBar->GetStyle() & WS_VISIBLE)))
                if (CFrameWnd* target = parentFrameOf(this)) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
            return 0;
        }
        default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// Answers WM_SIZEPARENT by cutting the bar's strip off layout->rect, so bars asked earlier lie
// further out. With bStretch, a top bar 28 high in an 800 by 600 client area gets (0, 0)-(800, 28)
// and leaves the rectangle starting at y = 28; a left bar asked next begins there.
LRESULT CControlBar::OnSizeParent(AFX_SIZEPARENTPARAMS* layout)
{
    if (!layout) return 0;
    const DWORD style = RecalcDelayShow(layout);
    // RecalcDelayShow comes first because a bar about to be hidden must still have its hide
    // queued, although it then takes no room.
    if (!(style & WS_VISIBLE) || !(style & CBRS_ALIGN_ANY)) return 0;
    CRect rect(layout->rect);
    const CSize avail = rect.Size();
    DWORD mode = layout->bStretch ? LM_STRETCH : 0;
    // A dynamic floating bar is measured at its most recently used width, whatever its alignment;
    // the others follow their orientation.
    if ((m_dwStyle & CBRS_SIZE_DYNAMIC) && (m_dwStyle & CBRS_FLOATING)) mode |= LM_HORZ | LM_MRUWIDTH;
    else if (style & CBRS_ORIENT_HORZ) mode |= LM_HORZ | LM_HORZDOCK;
    else mode |= LM_VERTDOCK;
    CSize size = CalcDynamicLayout(-1, mode);
    // This limit also turns the 32767 of a stretched bar into the real length.
    size.cx = std::min<LONG>(size.cx, avail.cx);
    size.cy = std::min<LONG>(size.cy, avail.cy);
    if (style & CBRS_ORIENT_HORZ) {
        layout->sizeTotal.cy += size.cy;
        layout->sizeTotal.cx = std::max(layout->sizeTotal.cx, size.cx);
        if (style & CBRS_ALIGN_TOP) {
            layout->rect.top += size.cy;
        } else {
            // Bottom bars are placed from the far edge: with the bottom at 600 and a height of 20,
            // the bar spans 580 to 600 and the remaining area ends at 580.
            rect.top = rect.bottom - size.cy;
            layout->rect.bottom -= size.cy;
        }
    } else {
        layout->sizeTotal.cx += size.cx;
        layout->sizeTotal.cy = std::max(layout->sizeTotal.cy, size.cy);
        if (style & CBRS_ALIGN_LEFT) {
            layout->rect.left += size.cx;
        } else {
            rect.left = rect.right - size.cx;
            layout->rect.right -= size.cx;
        }
    }
    rect.right = rect.left + size.cx;
    rect.bottom = rect.top + size.cy;
    // Without a batch the bar has only been measured: the totals and remaining rectangle are
    // updated, but the window stays put.
    if (layout->hDWP) AfxRepositionWindow(layout, m_hWnd, &rect);
    return 0;
}

// ---- CDockBar ----

CDockBar::CDockBar(BOOL floating) : m_bFloating(floating)
{
    m_bDockBar = TRUE;
    // A null entry ends a row, and the list starts with one and ends with one. [null] is an empty
    // dock bar, and [null, A, B, null, C, null] holds two rows. Insertion and removal must keep
    // this shape, since layout finds the rows by these nulls.
    m_arrBars.Add(nullptr);
}

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // The CBRS bits are kept in m_dwStyle and stripped from the window style; RecalcDelayShow puts
    // the two together again. The window starts empty and gets its size from the first layout.
    m_dwStyle = style & CBRS_ALL;
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
    return CWnd::Create(cls, nullptr, (style & ~CBRS_ALL) | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                        CRect(0, 0, 0, 0), parent, id);
}

// The object deletes itself once its window is gone, so it must be allocated with new and not used
// after its window is destroyed.
void CDockBar::PostNcDestroy() { delete this; }

// Null stands for a row end as well as a hidden entry. Code that must tell them apart has to look
// at m_arrBars itself.
CControlBar* CDockBar::GetDockedControlBar(int pos) const
{
    void* p = m_arrBars[pos];
    return p && !isHiddenEntry(p) ? static_cast<CControlBar*>(p) : nullptr;
}

// posExclude skips one index. DockControlBar needs this while a bar moved within the same dock bar
// is in the list twice. The default search result for an absent bar is -1.
int CDockBar::FindBar(CControlBar* bar, int posExclude) const
{
    for (int i = 0; i < m_arrBars.GetSize(); ++i)
        if (i != posExclude && m_arrBars[i] == bar) return i;
    return -1;
}

// Counts hidden bars too. RemoveControlBar compares this with the visible count to decide whether
// a mini frame is destroyed or only hidden.
int CDockBar::GetDockedCount() const
{
    int n = 0;
    for (int i = 0; i < m_arrBars.GetSize(); ++i)
        if (GetDockedControlBar(i)) ++n;
    return n;
}

int CDockBar::GetDockedVisibleCount() const
{
    int n = 0;
    for (int i = 0; i < m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = GetDockedControlBar(i); bar && bar->IsVisible()) ++n;
    return n;
}

// Picks the row by mid and the place within it by the leading edge of rect, then returns the new
// index. Take [null, A, null] with A 28 high in a horizontal dock bar: the first null sets total
// to -2, the second to 24. A bar dropped right of A with mid.y = 10 joins A's row at index 2; with
// mid.y = 40 it gets a new row, [null, A, null, bar, null].
int CDockBar::Insert(CControlBar* barIns, CRect rect, CPoint mid)
{
    const bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    int insertAfter = 0, width = 0, total = 0;
    for (int pos = 0; pos < m_arrBars.GetSize(); ++pos) {
        CControlBar* bar = GetDockedControlBar(pos);
        if (bar && bar->IsVisible()) {
            const CRect r = rectInParent(bar->m_hWnd);
            width = std::max<int>(width, horz ? r.Height() : r.Width() - 1);
            if (horz ? rect.left > r.left : rect.top > r.top) insertAfter = pos;
        } else if (!m_arrBars[pos]) {
            // End of a row.
            total += width - kBorder2;
            width = 0;
            if ((horz ? mid.y : mid.x) < total) {
                // Before the first row the bar needs a row end of its own. Inserting null and then
                // the bar at the same index leaves the bar in front of its null.
                if (pos == 0) m_arrBars.InsertAt(insertAfter + 1, nullptr);
                m_arrBars.InsertAt(insertAfter + 1, barIns);
                return insertAfter + 1;
            }
            insertAfter = pos;
        }
    }
    // A new row at the end.
    m_arrBars.InsertAt(insertAfter + 1, nullptr);
    m_arrBars.InsertAt(insertAfter + 1, barIns);
    return insertAfter + 1;
}

// Puts the bar into this dock bar, at rect in screen coordinates or in a new last row without one.
// The new entry is made before the old one is removed, and layout is only scheduled, so a caller
// wanting it at once must call RecalcLayout.
void CDockBar::DockControlBar(CControlBar* bar, const RECT* rect)
{
    if (!bar || !bar->m_hWnd) return;
    CRect barRect;
    bar->GetWindowRect(&barRect);
    // Already here with no other place asked for. This also means a bar moved within its own dock
    // bar always has a rect below, and so a valid pos to exclude.
    if (bar->m_pDockBar == this && (!rect || barRect == *rect)) return;

    // The dock bar takes over the sizing style of the bar docked last, and a mini frame takes its
    // title.
    m_dwStyle &= ~(CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC);
    m_dwStyle |= bar->m_dwStyle & (CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC);
    if (m_bFloating) {
        CString title;
        bar->GetWindowText(title);
        if (CWnd* frame = GetParent()) frame->SetWindowText(title);
    }
    // The bar's old alignment is replaced by that of the dock bar, so later layouts orient it to
    // match its new side.
    DWORD style = bar->GetBarStyle() & ~CBRS_ALIGN_ANY;
    style |= (m_dwStyle & CBRS_ALIGN_ANY) | CBRS_BORDER_ANY;
    if (m_bFloating) style |= CBRS_FLOATING;
    else style &= ~CBRS_FLOATING;
    bar->SetBarStyle(style);

    // Hidden while it changes sites.
    bool show = false;
    if (bar->m_pDockBar != this && bar->IsWindowVisible()) {
        bar->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
        show = true;
    }
    int pos = -1;
    // The new parent must be set before the old dock bar lets go. Removing the last bar destroys a
    // mini frame together with its child windows, and this bar would still be one of them.
    if (bar->GetParent() != this) ::win::SetParent(bar->m_hWnd, m_hWnd);
    if (rect) {
        CRect r(*rect);
        ScreenToClient(&r);
        pos = Insert(bar, r, CPoint(r.left + r.Width() / 2, r.top + r.Height() / 2));
        // The position matters even though layout comes later: CalcFixedLayout reads the bar's
        // present place to decide how far along the row it goes.
        bar->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        m_arrBars.Add(bar);
        m_arrBars.Add(nullptr);
        bar->SetWindowPos(nullptr, -kBorder2, -kBorder2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Moving A past B in [null, A, B, null] first gives [null, A, B, A, null] with pos 3.
    // Excluding 3 makes the removal hit the old entry at 1, leaving [null, B, A, null].
    if (bar->m_pDockBar == this) bar->m_pDockBar->RemoveControlBar(bar, pos);
    else if (bar->m_pDockBar) bar->m_pDockBar->RemoveControlBar(bar);
    // Set only now because the old dock bar was reached through this pointer.
    bar->m_pDockBar = this;
    if (show) bar->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    if (CFrameWnd* frame = parentFrameOf(this)) frame->DelayRecalcLayout();
}

// TRUE means the mini frame was destroyed and this dock bar with it, so the caller must not touch
// the dock bar again. FALSE covers the other outcomes, including a bar that was not found.
BOOL CDockBar::RemoveControlBar(CControlBar* bar, int posExclude)
{
    const int pos = FindBar(bar, posExclude);
    if (pos < 0) return FALSE;
    m_arrBars.RemoveAt(pos);
    // Joins the two row ends left behind when the row has lost its only bar.
    if (pos > 0 && pos < m_arrBars.GetSize() && !m_arrBars[pos - 1] && !m_arrBars[pos]) m_arrBars.RemoveAt(pos);
    CFrameWnd* frame = parentFrameOf(this);
    if (!frame) return FALSE;
    if (m_bFloating && GetDockedVisibleCount() == 0) {
        if (GetDockedCount() == 0) {
            // Its mini frame goes with its last bar.
            frame->DestroyWindow();
            return TRUE;
        }
        // Hidden bars are still docked here, so the mini frame is kept for them and just put out
        // of sight.
        frame->ShowWindow(SW_HIDE);
    } else {
        frame->DelayRecalcLayout();
    }
    return FALSE;
}

// CalcFixedLayout receives only two flags, so the available rectangle and the fact that this is a
// measuring pass reach it through members. The old values are put back afterwards, so that a call
// outside this message does not see stale ones.
LRESULT CDockBar::OnSizeParent(AFX_SIZEPARENTPARAMS* layout)
{
    const BOOL query = m_bLayoutQuery;
    const CRect rectLayout = m_rectLayout;
    // A layout without a batch only asks for sizes.
    m_bLayoutQuery = layout && !layout->hDWP;
    if (layout) m_rectLayout = CRect(layout->rect);
    const LRESULT r = CControlBar::OnSizeParent(layout);
    m_bLayoutQuery = query;
    m_rectLayout = rectLayout;
    return r;
}

namespace {

// The room of a dock bar's layout: the rectangle given, else its parent's
// client area.
CSize layoutLimit(const CRect& rectLayout, CWnd* parent)
{
    if (!rectLayout.IsRectEmpty()) return rectLayout.Size();
    CRect frame;
    if (parent) parent->GetClientRect(&frame);
    return frame.Size();
}

// How a docked bar of that style lays itself out.
DWORD dockedLayoutMode(DWORD style)
{
    // The same choice CControlBar::OnSizeParent makes, but without LM_STRETCH: bars in a row keep
    // their own length.
    if ((style & CBRS_SIZE_DYNAMIC) && (style & CBRS_FLOATING)) return LM_HORZ | LM_MRUWIDTH;
    if (style & CBRS_ORIENT_HORZ) return LM_HORZ | LM_HORZDOCK;
    return LM_VERTDOCK;
}

}  // namespace

// Places the docked bars and returns the room they need. Two bars of 100 by 28 in a floating
// horizontal dock bar start at x = -2 and x = 96, because neighbours overlap by 2; the row ends
// with pt at (194, 24) before the borders are added. In a measuring pass the bars are not moved.
CSize CDockBar::CalcFixedLayout(BOOL stretch, BOOL horz)
{
    CSize fixed(stretch && horz ? 32767 : 0, stretch && !horz ? 32767 : 0);
    const CSize maxSize = layoutLimit(m_rectLayout, GetParent());
    AFX_SIZEPARENTPARAMS layout;
    // The bars get their own batch, applied before this function returns and so before the dock
    // bar itself moves with its parent's batch. In a measuring pass it is null, which makes
    // AfxRepositionWindow do nothing and RecalcDelayShow keep its flags.
    layout.hDWP = m_bLayoutQuery ? nullptr : BeginDeferWindowPos(m_arrBars.GetSize());
    CPoint pt(-kBorder2, -kBorder2);
    // Bars follow each other along the row (x for a horizontal bar, y for a
    // vertical one); rows follow each other across; `width` is a row's.
    LONG CRect::*const lead = horz ? &CRect::left : &CRect::top;
    LONG CRect::*const trail = horz ? &CRect::right : &CRect::bottom;
    LONG CSize::*const along = horz ? &CSize::cx : &CSize::cy;
    LONG CSize::*const across = horz ? &CSize::cy : &CSize::cx;
    LONG& ptAlong = horz ? pt.x : pt.y;
    LONG& ptAcross = horz ? pt.y : pt.x;
    const auto offset = [horz](CRect& r, int by) { horz ? r.OffsetRect(by, 0) : r.OffsetRect(0, by); };
    int width = 0;
    bool wrapped = false;
    for (int pos = 0; pos < m_arrBars.GetSize(); ++pos) {
        CControlBar* bar = GetDockedControlBar(pos);
        void* entry = m_arrBars[pos];
        if (bar) {
            if (bar->IsVisible()) {
                const CSize size = bar->CalcDynamicLayout(-1, dockedLayoutMode(bar->m_dwStyle));
                CRect rect(pt, size);
                const CRect current = rectInParent(bar->m_hWnd);
                // A bar further along than its neighbour requires stays there, which preserves
                // gaps the user has left. One that would overlap is pushed on to pt. Bars in a
                // mini frame are packed without gaps.
                if (current.*lead > rect.*lead && !m_bFloating) offset(rect, current.*lead - rect.*lead);
                // Off the far end: justified against it.
                if (rect.*trail > maxSize.*along && !m_bFloating) {
                    const int length = rect.*trail - rect.*lead;
                    // With 400 available, a bar 100 long at 350 moves back to 302 and ends at 402,
                    // its outer border just past the edge. It is never moved back over the
                    // previous bar.
                    const int to = std::max<int>(maxSize.*along - (length - kBorder2), ptAlong);
                    offset(rect, to - rect.*lead);
                }
                if (wrapped) {
                    // Second visit to a bar that was just wrapped: it goes to the start of its new
                    // row, at -2.
                    wrapped = false;
                    offset(rect, -(rect.*lead + kBorder2));
                } else if (rect.*lead >= maxSize.*along - kBorder2 && pos > 0 && m_arrBars[pos - 1]) {
                    // Not visible at all: wrapped into a row of its own.
                    m_arrBars.InsertAt(pos, nullptr);
                    // The rest of this pass now acts on the inserted row end and closes the row.
                    // The next index holds the same bar again, with wrapped set. Wrapping requires
                    // a non-null entry in front, so a bar already alone in its row is not wrapped
                    // again.
                    bar = nullptr;
                    entry = nullptr;
                    wrapped = true;
                }
                if (!wrapped) {
                    if (rect != current) {
                        // Only a real layout of a docked bar updates the place ToggleDocking
                        // returns it to. The rectangle is in this dock bar's client coordinates.
                        if (!m_bLayoutQuery && !(bar->m_dwStyle & CBRS_FLOATING) && bar->m_pDockContext)
                            bar->m_pDockContext->m_rectMRUDockPos = rect;
                        AfxRepositionWindow(&layout, bar->m_hWnd, &rect);
                    }
                    ptAlong = rect.*lead + size.*along - kBorder2;
                    width = std::max<int>(width, size.*across);
                }
            }
            // Runs for hidden bars too, since a bar with a pending hide already counts as
            // invisible but still needs its hide queued.
            if (!wrapped && bar) bar->RecalcDelayShow(&layout);
        }
        // A row with no visible bar has width 0 and takes no room. A hidden entry has a non-null
        // value and so does not end the row.
        if (!bar && !entry && width != 0) {
            // End of a row.
            ptAcross += width - kBorder2;
            fixed.cx = std::max<LONG>(fixed.cx, pt.x);
            fixed.cy = std::max<LONG>(fixed.cy, pt.y);
            ptAlong = -kBorder2;
            width = 0;
        }
    }
    if (layout.hDWP) EndDeferWindowPos(layout.hDWP);
    CRect inside(0, 0, 0, 0);
    CalcInsideRect(inside, horz);
    // Adds the dock bar's own borders: with only a top border, a height of 24 becomes 26. A
    // stretched length is left alone, and a zero size stays zero, so an empty dock bar takes up no
    // thickness.
    if ((!stretch || !horz) && fixed.cx != 0) fixed.cx += -inside.right + inside.left;
    if ((!stretch || horz) && fixed.cy != 0) fixed.cy += -inside.bottom + inside.top;
    return fixed;
}

// ---- CMiniDockFrameWnd ----

BOOL CMiniDockFrameWnd::Create(CFrameWnd* dockSite, DWORD barStyle)
{
    m_pDockSite = dockSite;
    const char* cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW), GetSysColorBrush(COLOR_BTNFACE));
    if (!CreateEx(0, cls, "", WS_POPUP | WS_CAPTION | WS_SYSMENU, CRect(0, 0, 0, 0), dockSite, 0)) return FALSE;
    m_pDockBar = new CDockBar(TRUE);
    if (!m_pDockBar->Create(this, WS_CHILD | WS_VISIBLE | (barStyle & CBRS_ALIGN_ANY), AFX_IDW_DOCKBAR_FLOAT)) {
        delete m_pDockBar;
        m_pDockBar = nullptr;
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

// Measures first and then places. The query with stretch off reports the total size of the bars,
// the second call lays them out in exactly that, and the window is then sized around it. The huge
// starting rectangle keeps rows from being limited by the present window size.
void CMiniDockFrameWnd::RecalcLayout(BOOL)
{
    if (m_bInRecalcLayout || !m_pDockBar) return;
    m_bInRecalcLayout = TRUE;
    // Cleared before the work, so a layout requested while this one runs stays pending for the
    // next idle time.
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    // Sized to its bars.
    RECT r{0, 0, 32767, 32767};
    // r is both input and output here; RepositionBars copies the client rectangle before it writes
    // the result.
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &r, &r, FALSE);
    RECT client{0, 0, r.right, r.bottom};
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposDefault, nullptr, &client, TRUE);
    RECT window = client;
    // The layout gave a client size; this adds the caption and frame for the window size.
    AdjustWindowRectEx(&window, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top,
                 SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOZORDER);
    m_bInRecalcLayout = FALSE;
}

void CMiniDockFrameWnd::OnClose()
{
    // Hides its bars; the frame goes with the last of them when they dock again.
    if (!m_pDockBar || !m_pDockSite) return;
    // The base handler is not called, so closing does not destroy the window. Hiding the last
    // visible bar makes ShowControlBar hide this frame as well.
    for (int i = 0; i < m_pDockBar->m_arrBars.GetSize(); ++i)
        if (CControlBar* bar = m_pDockBar->GetDockedControlBar(i)) m_pDockSite->ShowControlBar(bar, FALSE, FALSE);
}

void CMiniDockFrameWnd::PostNcDestroy() { delete this; }

// ---- CDockContext ----

CDockContext::CDockContext(CControlBar* bar) : m_pBar(bar), m_pDockSite(bar ? bar->m_pDockSite : nullptr) {}

// Prepares the outcomes EndDrag may need: the bar's size when docked horizontally, docked
// vertically and floating, all from its present top left corner. Nothing starts if no docking
// frame can be found.
void CDockContext::StartDrag(CPoint screenPoint)
{
    if (!m_pBar || !m_pBar->m_hWnd) return;
    if (!m_pDockSite) m_pDockSite = m_pBar->GetDockingFrame();
    if (!m_pDockSite) return;
    CRect r;
    m_pBar->GetWindowRect(&r);
    const CSize horz = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_HORZDOCK);
    const CSize vert = m_pBar->CalcDynamicLayout(0, LM_VERTDOCK);
    const CSize floating = m_pBar->CalcDynamicLayout(0, LM_HORZ | LM_MRUWIDTH);
    m_rectStartHorz = CRect(r.TopLeft(), horz);
    m_rectStartVert = CRect(r.TopLeft(), vert);
    m_rectStartFloat = CRect(r.TopLeft(), floating);
    m_ptStart = screenPoint;
    m_bDragging = TRUE;
    // The capture brings the mouse messages to the bar's WindowProc wherever the pointer goes, and
    // from there to OnDragMessage.
    m_pBar->SetCapture();
}

// TRUE tells the bar's WindowProc that the message is used up. Mouse moves are swallowed without
// moving anything; the bar changes place only when the button is released.
BOOL CDockContext::OnDragMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
        case WM_MOUSEMOVE: return TRUE;
        case WM_LBUTTONUP: {
            CPoint pt(lParam);
            // lParam is relative to the bar's client area, while m_ptStart is in screen
            // coordinates.
            m_pBar->ClientToScreen(&pt);
            EndDrag(pt);
            return TRUE;
        }
        case WM_RBUTTONDOWN: CancelDrag(); return TRUE;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) CancelDrag();
            return TRUE;
        case WM_CAPTURECHANGED:
            // Losing the capture to another window ends the drag without placing the bar. FALSE
            // lets the message go on to its normal handling.
            if (reinterpret_cast<HWND>(lParam) != m_pBar->m_hWnd) m_bDragging = FALSE;
            return FALSE;
        default: return FALSE;
    }
}

void CDockContext::CancelDrag()
{
    // Cleared first, so the WM_CAPTURECHANGED sent by ReleaseCapture no longer counts as part of a
    // drag.
    m_bDragging = FALSE;
    if (::win::GetCapture() == m_pBar->m_hWnd) ReleaseCapture();
}

// Ends the drag state first, then docks the bar at the first allowed dock bar its moved outline
// touches, or floats it if there is none. A release at the starting point leaves the bar where it
// was.
void CDockContext::EndDrag(CPoint screenPoint)
{
    CancelDrag();
    const CSize moved = screenPoint - m_ptStart;
    if (moved.cx == 0 && moved.cy == 0) return;
    CRect horz = m_rectStartHorz, vert = m_rectStartVert, floating = m_rectStartFloat;
    horz.OffsetRect(moved);
    vert.OffsetRect(moved);
    floating.OffsetRect(moved);
    // A negative key state means Ctrl is down, and then the bar floats even over a dock bar.
    if (GetKeyState(VK_CONTROL) >= 0) {
        for (int i = 0; i < 4; ++i) {
            if (!(m_pBar->m_dwDockStyle & kDockBarStyles[i])) continue;
            auto* dockBar = dynamic_cast<CDockBar*>(m_pDockSite->GetControlBar(kDockBarIds[i]));
            if (!dockBar) continue;
            CRect area;
            dockBar->GetWindowRect(&area);
            // An empty dock bar has no thickness, and an empty rectangle intersects nothing.
            // Widening it to one pixel lets the first bar be dropped there.
            if (area.Width() == 0) area.right++;
            if (area.Height() == 0) area.bottom++;
            const CRect& candidate = (kDockBarStyles[i] & CBRS_ORIENT_HORZ) ? horz : vert;
            CRect overlap;
            if (overlap.IntersectRect(&area, &candidate)) {
                m_pDockSite->DockControlBar(m_pBar, dockBar, &candidate);
                // DockControlBar only schedules a layout; this one makes the result appear at
                // once.
                m_pDockSite->RecalcLayout();
                return;
            }
        }
    }
    m_pDockSite->FloatControlBar(m_pBar, floating.TopLeft(), m_dwMRUFloatStyle);
}

// Switches between docked and floating using the places remembered in the context. A bar that may
// not dock on any side stays floating.
void CDockContext::ToggleDocking()
{
    if (!m_pBar) return;
    if (!m_pDockSite) m_pDockSite = m_pBar->GetDockingFrame();
    if (!m_pDockSite) return;
    if (m_pBar->IsFloating()) {
        if (!(m_pBar->m_dwDockStyle & CBRS_ALIGN_ANY)) return;
        auto* dockBar = m_uMRUDockID ? dynamic_cast<CDockBar*>(m_pDockSite->GetControlBar(m_uMRUDockID)) : nullptr;
        if (dockBar) {
            CRect r = m_rectMRUDockPos;
            // The remembered rectangle is relative to the dock bar, whereas DockControlBar expects
            // screen coordinates.
            dockBar->ClientToScreen(&r);
            m_pDockSite->DockControlBar(m_pBar, dockBar, &r);
        } else {
            // The 0u selects the overload taking an id, and an id of 0 means the first allowed
            // side that has a dock bar.
            m_pDockSite->DockControlBar(m_pBar, 0u, nullptr);
        }
        m_pDockSite->RecalcLayout();
    } else {
        CPoint at = m_ptMRUFloatPos;
        // A negative coordinate counts as no remembered position, so the bar floats where it is
        // now.
        if (at.x < 0 || at.y < 0) {
            CRect r;
            m_pBar->GetWindowRect(&r);
            at = r.TopLeft();
        }
        m_pDockSite->FloatControlBar(m_pBar, at, m_dwMRUFloatStyle);
    }
}

// ---- the frame's side ----

std::vector<CFrameWnd*>& frameWindows()
{
    // Never destroyed: a frame owned by a static object leaves it while the
    // process ends.
    static auto* frames = new std::vector<CFrameWnd*>;
    return *frames;
}

void AfxIdleUpdateCmdUI()
{
    // A copy is walked because handlers run by these messages may create or destroy frames. Each
    // frame is looked up in the live list before its pointer is used, and again after the first
    // message.
    const std::vector<CFrameWnd*> frames = frameWindows();
    for (CFrameWnd* frame : frames) {
        const auto& now = frameWindows();
        if (std::find(now.begin(), now.end(), frame) == now.end() || !frame->m_hWnd || !frame->IsWindowVisible())
            continue;
        frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        if (std::find(now.begin(), now.end(), frame) != now.end() && frame->m_hWnd)
            frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    }
}

// Adds to the sides already allowed and creates the dock bars still missing, so it can be called
// repeatedly. A created dock bar belongs to its window and deletes itself with it.
void CFrameWnd::EnableDocking(DWORD dockStyle)
{
    m_dwDockStyle |= dockStyle & CBRS_ALIGN_ANY;
    for (int i = 0; i < 4; ++i) {
        if (!(dockStyle & kDockBarStyles[i]) || GetControlBar(kDockBarIds[i])) continue;
        auto* dockBar = new CDockBar;
        if (!dockBar->Create(this, WS_CHILD | WS_VISIBLE | kDockBarStyles[i], kDockBarIds[i])) delete dockBar;
    }
}

CControlBar* CFrameWnd::GetControlBar(UINT id)
{
    if (!m_hWnd) return nullptr;
    HWND child = ::win::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child))) return bar;
    // A docked or floating bar is no longer a direct child of the frame, so it is found through
    // the list it joined in OnCreate.
    for (CControlBar* bar : m_listControlBars)
        if (bar->m_hWnd && static_cast<UINT>(bar->GetDlgCtrlID()) == id) return bar;
    return nullptr;
}

// An id that matches no dock bar is treated like 0: the other overload then chooses a side.
void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId, const RECT* rect)
{
    CDockBar* dockBar = dockBarId ? dynamic_cast<CDockBar*>(GetControlBar(dockBarId)) : nullptr;
    DockControlBar(bar, dockBar, rect);
}

void CFrameWnd::DockControlBar(CControlBar* bar, CDockBar* dockBar, const RECT* rect)
{
    if (!bar) return;
    if (!dockBar) {
        // Takes the first side, in the order of kDockBarIds, that the bar allows and for which
        // this frame has a dock bar. If there is none, the bar stays where it is.
        for (int i = 0; i < 4 && !dockBar; ++i)
            if (bar->m_dwDockStyle & kDockBarStyles[i])
                dockBar = dynamic_cast<CDockBar*>(GetControlBar(kDockBarIds[i]));
    }
    if (!dockBar) return;
    // Remembered so that ToggleDocking can bring the bar back to this side after floating.
    if (bar->m_pDockContext) bar->m_pDockContext->m_uMRUDockID = static_cast<UINT>(dockBar->GetDlgCtrlID());
    dockBar->DockControlBar(bar, rect);
}

void CFrameWnd::FloatControlBar(CControlBar* bar, CPoint point, DWORD style)
{
    if (!bar || !bar->m_hWnd) return;
    if (bar->m_pDockBar && bar->m_pDockBar->m_bFloating && bar->m_pDockBar->GetDockedCount() == 1 &&
        (style & bar->m_pDockBar->m_dwStyle & CBRS_ALIGN_ANY)) {
        // Already alone in a mini frame: moved.
        if (CWnd* mini = bar->m_pDockBar->GetParent()) {
            mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (bar->m_pDockContext) bar->m_pDockContext->m_ptMRUFloatPos = point;
        }
        return;
    }
    if (bar->m_pDockContext) {
        // Must be noted before the bar goes into the mini frame, because m_pDockBar and the window
        // position still describe its docked place here. A bar that is already floating keeps the
        // docked place noted earlier.
        if (bar->m_pDockBar && !bar->m_pDockBar->m_bFloating) {
            bar->m_pDockContext->m_uMRUDockID = static_cast<UINT>(bar->m_pDockBar->GetDlgCtrlID());
            bar->m_pDockContext->m_rectMRUDockPos = rectInParent(bar->m_hWnd);
        }
        bar->m_pDockContext->m_ptMRUFloatPos = point;
        bar->m_pDockContext->m_dwMRUFloatStyle = style;
    }
    if (bar->m_dwStyle & CBRS_SIZE_DYNAMIC) {
        style |= CBRS_SIZE_DYNAMIC;
        // A dynamic bar floats in a horizontal dock bar even when a vertical style was asked for.
        if (style & CBRS_ORIENT_VERT) style = (style & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_TOP;
    }
    auto* mini = new CMiniDockFrameWnd;
    if (!mini->Create(this, style)) {
        delete mini;
        return;
    }
    m_floatingFrames.push_back(mini->m_hWnd);
    mini->SetWindowPos(nullptr, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    mini->m_pDockBar->DockControlBar(bar);
    // Lays out the mini frame before it is shown, so it appears at its final size.
    mini->RecalcLayout(TRUE);
    // With the main frame still hidden, the mini frame stays hidden too.
    if (GetStyle() & WS_VISIBLE) {
        mini->ShowWindow(SW_SHOWNA);
        mini->UpdateWindow();
    }
    DelayRecalcLayout();
}

// With delay, the request is only noted and a layout scheduled, and the next layout or idle update
// carries it out. Otherwise the window changes at once and the layout follows.
void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    if (!bar || !bar->m_hWnd) return;
    CFrameWnd* frame = parentFrameOf(bar);
    if (!frame) frame = this;
    if (delay) {
        bar->DelayShow(show);
        frame->DelayRecalcLayout();
    } else {
        bar->SetWindowPos(nullptr, 0, 0, 0, 0,
                          SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
        // The window already has the wanted state, so this merely clears an older pending request
        // that would undo it.
        bar->DelayShow(show);
        if (show || !bar->IsFloating()) frame->RecalcLayout(FALSE);
    }
    if (bar->IsFloating() && frame != this) {
        // The count includes pending requests, so even with delay the mini frame is shown or
        // hidden according to what its bars are about to be.
        const int visible = bar->m_pDockBar->GetDockedVisibleCount();
        if (visible > 0 && show) frame->ShowWindow(SW_SHOWNA);
        else if (visible == 0 || (!show && visible <= 1 && !delay)) frame->ShowWindow(SW_HIDE);
    }
}

// Only sets flags, so several requests before the next idle time lead to a single layout.
void CFrameWnd::DelayRecalcLayout(BOOL notify)
{
    m_nIdleFlags |= idleLayout | (notify ? idleNotify : 0);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (m_nIdleFlags & idleLayout) RecalcLayout((m_nIdleFlags & idleNotify) != 0);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    // The guard stops a layout from starting another one through the messages its window moves
    // send.
    if (m_bInRecalcLayout || !m_hWnd) return;
    m_bInRecalcLayout = TRUE;
    m_nIdleFlags &= ~(idleLayout | idleNotify);
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposExtra, &m_rectBorder);
    m_bInRecalcLayout = FALSE;
}

// Sends WM_SIZEPARENT to the child control bars in z-order, each taking its strip from
// layout.rect, then gives what remains to the child with id idLeftOver. With reposQuery nothing is
// moved and the result goes to param.
void CFrameWnd::RepositionBars(UINT idFirst, UINT idLast, UINT idLeftOver, UINT flags, RECT* param,
                               const RECT* clientRect, BOOL stretch)
{
    AFX_SIZEPARENTPARAMS layout;
    layout.bStretch = stretch;
    if (clientRect) layout.rect = *clientRect;
    else GetClientRect(&layout.rect);
    // The null batch is what tells the bars to measure only. The 8 is just a starting capacity.
    layout.hDWP = flags == reposQuery ? nullptr : BeginDeferWindowPos(8);
    // The status bar keeps the bottom across the whole width.
    if (HWND status = ::win::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_STATUS_BAR));
        status && ::win::IsWindowVisible(status) && !dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(status))) {
        // The status bar is not a CControlBar and does not take part in the loop below. Its height
        // is therefore taken off first, whatever its z-order, after it has been put in place by a
        // real pass.
        if (layout.hDWP)
            if (auto* bar = dynamic_cast<CStatusBar*>(CWnd::FromHandlePermanent(status))) bar->placeInParent();
        RECT b;
        ::win::GetWindowRect(status, &b);
        // The limit keeps the rectangle from turning upside down in a window lower than the status
        // bar.
        layout.rect.bottom = std::max(layout.rect.top, layout.rect.bottom - (b.bottom - b.top));
    }
    HWND leftOver = nullptr;
    for (HWND child = ::win::GetTopWindow(m_hWnd); child; child = ::win::GetWindow(child, GW_HWNDNEXT)) {
        const UINT id = static_cast<UINT>(::win::GetDlgCtrlID(child));
        // Tested before the range, since its id may also lie between idFirst and idLast. It is
        // only remembered here, because the remaining area is not known until the bars have all
        // answered.
        if (id == idLeftOver) leftOver = child;
        else if (id >= idFirst && id <= idLast && dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(child)))
            ::win::SendMessage(child, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (flags == reposQuery) {
        if (param) {
            // Stretching callers get the area left over; the others get the size the bars need,
            // which is what the mini frame uses for its window.
            if (stretch) *param = layout.rect;
            else *param = RECT{0, 0, layout.sizeTotal.cx, layout.sizeTotal.cy};
        }
        return;
    }
    if (idLeftOver && leftOver) {
        // With reposExtra, param holds margins to keep free around the remaining window, not a
        // rectangle to fill in.
        if (flags == reposExtra && param) {
            layout.rect.left += param->left;
            layout.rect.top += param->top;
            layout.rect.right -= param->right;
            layout.rect.bottom -= param->bottom;
        }
        AfxRepositionWindow(&layout, leftOver, &layout.rect);
    }
    EndDeferWindowPos(layout.hDWP);
}

}  // namespace afx
