// The user calls of the GUI layer on painting (update regions, paint DCs,
// scrolling) and scroll bars.
#include <QPainter>

#include <algorithm>

#include "platform/mfc/Gui.h"
#include "platform/mfc/detail/WindowApiParts.h"
#include "platform/win/GuiHooks.h"

namespace win {

namespace {

int clampPos(const SCROLLINFO& si, int pos)
{
    const int limit = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
    return std::max(si.nMin, std::min(pos, std::max(limit, si.nMin)));
}

}  // namespace

// ---- painting ----

namespace {

// A visible child of a class without background whose parent still has to
// paint the area under it: the parent, whose pending update covers it.
HWND parentToPaintFirst(const GuiWindow& w)
{
    if (!w.child || !mfc::detail::isHollowBrush(w.classBrush)) return nullptr;
    const GuiWindow* p = guiWindow(w.parent);
    if (!p || !p->redraw || !p->update.intersects(w.rect)) return nullptr;
    return w.parent;
}

// A child of a class without background shows its parent's pixels under what
// it paints, as on screen where the parent painted that area before it.
void showParentUnder(GuiWindow& w, const QRegion& region)
{
    if (!w.child || region.isEmpty() || !mfc::detail::isHollowBrush(w.classBrush)) return;
    const GuiWindow* p = guiWindow(w.parent);
    if (!p || p->surface.isNull() || w.surface.isNull()) return;
    // Child client coordinates to the parent's surface.
    const QPoint offset = p->client.topLeft() + w.rect.topLeft() + w.client.topLeft();
    const QRegion reach =
        region & QRect(QPoint(0, 0), p->client.size()).translated(-w.rect.topLeft() - w.client.topLeft());
    if (reach.isEmpty()) return;
    QPainter painter(&w.surface);
    painter.setClipRegion(reach.translated(w.client.topLeft()));
    painter.drawImage(w.client.topLeft(), p->surface.copy(QRect(offset, w.client.size())));
}

}  // namespace

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint)
{
    if (!paint) return nullptr;
    HWND parentFirst;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return nullptr;
        parentFirst = w->erase ? parentToPaintFirst(*w) : nullptr;
    }
    if (parentFirst && IsWindowVisible(parentFirst)) UpdateWindow(parentFirst);
    bool nc, erase;
    QRegion region;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return nullptr;
        nc = w->ncDirty;
        erase = w->erase;
        region = w->update.intersected(QRect(QPoint(0, 0), w->client.size()));
        w->update = QRegion();
        w->erase = false;
        w->paintOffered = false;
        if (erase) showParentUnder(*w, region);
    }
    if (nc) SendMessage(hwnd, WM_NCPAINT, 1, 0);
    HDC dc = mfc::detail::paintDc(hwnd, region);
    paint->hdc = dc;
    paint->fErase = 1;
    if (erase) paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? 0 : 1;
    paint->rcPaint = toRect(region.boundingRect());
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc) ReleaseDC(hwnd, paint->hdc);
    mfc::detail::surfaceChanged(hwnd);
    return 1;
}

namespace {

void invalidate(GuiWindow& w, const RECT* rect, bool erase)
{
    const QRect all(QPoint(0, 0), w.client.size());
    w.update += rect ? toQRect(*rect).intersected(all) : all;
    w.erase = w.erase || erase;
    w.paintOffered = false;
}

void invalidateTree(HWND hwnd, const RECT* rect, bool erase, bool children)
{
    std::vector<HWND> kids;
    {
        Lock lock(guiMutex());
        GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        invalidate(*w, rect, erase);
        if (children) kids = w->children;
    }
    for (HWND c : kids) invalidateTree(c, nullptr, erase, true);
}

}  // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    if (!hwnd) {
        // Every window.
        Lock lock(guiMutex());
        for (HWND h : mfc::detail::allWindows())
            if (GuiWindow* w = guiWindow(h)) invalidate(*w, nullptr, erase != 0);
        mfc::detail::wakePaint();
        return 1;
    }
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        invalidate(*w, rect, erase != 0);
    }
    mfc::detail::wakePaint();
    return 1;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    if (rect) w->update -= toQRect(*rect);
    else w->update = QRegion();
    if (w->update.isEmpty()) w->erase = false;
    return 1;
}

BOOL UpdateWindow(HWND hwnd)
{
    bool pending;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        pending = !w->update.isEmpty() && w->redraw;
    }
    if (pending && IsWindowVisible(hwnd)) SendMessage(hwnd, WM_PAINT, 0, 0);
    return 1;
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HGDIOBJ region, UINT flags)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    RECT regionBox;
    if (region && GetRgnBox(region, &regionBox) != ERROR) rect = &regionBox;
    const bool children = (flags & RDW_ALLCHILDREN) != 0;
    if (flags & RDW_INVALIDATE) invalidateTree(hwnd, rect, (flags & RDW_ERASE) != 0, children);
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & RDW_FRAME) {
        Lock lock(guiMutex());
        if (GuiWindow* w = guiWindow(hwnd)) w->ncDirty = true;
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        std::vector<HWND> order{hwnd};
        for (std::size_t i = 0; children && i < order.size(); ++i) {
            Lock lock(guiMutex());
            if (const GuiWindow* w = guiWindow(order[i]))
                order.insert(order.end(), w->children.begin(), w->children.end());
        }
        for (HWND h : order) UpdateWindow(h);
    }
    mfc::detail::wakePaint();
    return 1;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL)
{
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    if (rect) *rect = toRect(w->update.boundingRect());
    return w->update.isEmpty() ? 0 : 1;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect)
{
    std::vector<HWND> kids;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        const QRect all(QPoint(0, 0), w->client.size());
        QRect area = scrollRect ? toQRect(*scrollRect).intersected(all) : all;
        const QRect clip = clipRect ? toQRect(*clipRect).intersected(all) : all;
        const QRect moved = area.translated(dx, dy).intersected(clip).intersected(area.united(clip));
        {
            const QImage copy = w->surface.copy(area.translated(w->client.topLeft()));
            QPainter p(&w->surface);
            p.setClipRect(moved.translated(w->client.topLeft()));
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(area.topLeft() + QPoint(dx, dy) + w->client.topLeft(), copy);
        }
        QRegion exposed(area.intersected(clip));
        exposed -= QRegion(moved);
        w->update.translate(dx, dy);
        w->update += exposed;
        w->erase = w->erase || !exposed.isEmpty();
        w->paintOffered = false;
        if (!scrollRect) kids = w->children;
    }
    for (HWND c : kids) {
        RECT r;
        {
            Lock lock(guiMutex());
            const GuiWindow* cw = guiWindow(c);
            if (!cw) continue;
            r = toRect(cw->rect);
        }
        SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    mfc::detail::surfaceChanged(hwnd);
    mfc::detail::wakePaint();
    return 1;
}

BOOL LockWindowUpdate(HWND)
{
    return 1;
}

// ---- scroll bars ----

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw)
{
    if (!info || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos;
    bool show = false, hide = false;
    {
        Lock lock(guiMutex());
        GuiWindow* w = windowOrFail(hwnd);
        if (!w) return 0;
        SCROLLINFO& si = w->bars[bar].info;
        if (info->fMask & SIF_RANGE) {
            si.nMin = info->nMin;
            si.nMax = std::max(info->nMax, info->nMin);
        }
        if (info->fMask & SIF_PAGE) si.nPage = info->nPage;
        const UINT range = static_cast<UINT>(si.nMax - si.nMin + 1);
        if (si.nPage > range) si.nPage = range;
        if (info->fMask & SIF_POS) si.nPos = info->nPos;
        si.nPos = clampPos(si, si.nPos);
        pos = si.nPos;
        if (bar != SB_CTL && (info->fMask & (SIF_RANGE | SIF_PAGE))) {
            // A window's bar comes and goes with the need for it.
            const bool needed = si.nMax > si.nMin && (si.nPage == 0 || si.nPage < range);
            const DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
            const bool shown = (apiStyleOf(hwnd) & flag) != 0;
            if (!needed && shown && !(info->fMask & SIF_DISABLENOSCROLL)) hide = true;
            if (needed && !shown && !(info->fMask & SIF_DISABLENOSCROLL)) show = true;
        }
        w->ncDirty = true;
    }
    if (show || hide) ShowScrollBar(hwnd, bar, show);
    else if (redraw && IsWindowVisible(hwnd)) {
        if (bar == SB_CTL) InvalidateRect(hwnd, nullptr, FALSE);
        else SendMessage(hwnd, WM_NCPAINT, 1, 0);
    }
    return pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info)
{
    if (!info || bar < SB_HORZ || bar > SB_CTL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    const SCROLLINFO& si = w->bars[bar].info;
    if (info->fMask & SIF_RANGE) {
        info->nMin = si.nMin;
        info->nMax = si.nMax;
    }
    if (info->fMask & SIF_PAGE) info->nPage = si.nPage;
    if (info->fMask & SIF_POS) info->nPos = si.nPos;
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = si.nTrackPos ? si.nTrackPos : si.nPos;
    return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    SCROLLINFO old;
    old.fMask = SIF_POS;
    if (!GetScrollInfo(hwnd, bar, &old)) return 0;
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar)
{
    SCROLLINFO si;
    si.fMask = SIF_POS;
    return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = minPos;
    si.nMax = maxPos;
    return IsWindow(hwnd) ? (SetScrollInfo(hwnd, bar, &si, redraw), 1) : 0;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    if (!GetScrollInfo(hwnd, bar, &si)) return 0;
    if (minPos) *minPos = si.nMin;
    if (maxPos) *maxPos = si.nMax;
    return 1;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD mask = 0;
    if (bar == SB_HORZ || bar == SB_BOTH) mask |= WS_HSCROLL;
    if (bar == SB_VERT || bar == SB_BOTH) mask |= WS_VSCROLL;
    if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), 1;
    const DWORD style = apiStyleOf(hwnd);
    const DWORD wanted = show ? (style | mask) : (style & ~mask);
    if (wanted == style) return 1;
    win::detail::setStyleBits(hwnd, mask, show ? mask : 0);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return 1;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    Lock lock(guiMutex());
    GuiWindow* w = windowOrFail(hwnd);
    if (!w) return 0;
    if (bar == SB_BOTH) {
        w->bars[SB_HORZ].disabledArrows = w->bars[SB_VERT].disabledArrows = arrows;
    } else if (bar >= SB_HORZ && bar <= SB_CTL) {
        w->bars[bar].disabledArrows = arrows;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    w->ncDirty = true;
    return 1;
}

int getScrollLimit(HWND hwnd, int bar)
{
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    if (!GetScrollInfo(hwnd, bar, &si)) return 0;
    return si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
}

}  // namespace win
