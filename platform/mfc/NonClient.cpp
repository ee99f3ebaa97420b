// The non-client area of the GUI layer's windows: frame metrics, the
// caption, close box and scroll bars painted, hit-tested and clicked.
#include <QPainter>

#include <algorithm>
#include <mutex>

#include "platform/mfc/detail/GuiParts.h"

namespace mfc {
namespace detail {

namespace {

// Width of the frame on each side, without caption and scroll bars. One border kind is chosen,
// then the edge styles are added: a sizing frame with a client edge gives kSizingFrame + kEdge.
int frameOf(DWORD style, DWORD exStyle)
{
    int frame = 0;
    // WS_CAPTION includes both WS_BORDER and WS_DLGFRAME, so a captioned window without a sizing
    // frame lands in the second branch; testing WS_BORDER first would give it the thin border.
    if (style & WS_THICKFRAME)
        frame = kSizingFrame;
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        frame = kFixedFrame;
    else if (style & WS_BORDER)
        frame = kBorder;
    if (exStyle & WS_EX_CLIENTEDGE) frame += kEdge;
    if (exStyle & WS_EX_STATICEDGE) frame += kBorder;
    return frame;
}

}  // namespace

bool hasCaption(DWORD style)
{
    // WS_CAPTION is two bits and both must be set; a plain nonzero test would find a caption on
    // every window with a border.
    return (style & WS_CAPTION) == WS_CAPTION;
}

// Shrinks the window rectangle in r to the client rectangle. nonClientOf places the scroll bars
// right against the client area, so the room taken off here has to match the parts laid out there.
void defaultCalcSize(HWND hwnd, RECT* r)
{
    const DWORD style = guiStyleOf(hwnd);
    const int frame = frameOf(style, exStyleOf(hwnd));
    r->left += frame;
    r->right -= frame;
    r->top += frame + (hasCaption(style) ? kCaption : 0);
    r->bottom -= frame;
    if ((style & WS_VSCROLL) && r->right - r->left >= kScrollSize) r->right -= kScrollSize;
    if ((style & WS_HSCROLL) && r->bottom - r->top >= kScrollSize) r->bottom -= kScrollSize;
    // A window smaller than its frame ends with an empty client area, not an inverted one: left 0,
    // right 10 and a frame of 6 give 6 and 4, and right is raised to 6.
    if (r->right < r->left) r->right = r->left;
    if (r->bottom < r->top) r->bottom = r->top;
}

namespace {

// Rectangles of the non-client parts, in window coordinates (lock held).
struct NonClient {
    // A part the window lacks stays a default QRect, which is empty and contains no point;
    // painting and hit testing rely on that.
    QRect caption, closeBox, vbar, hbar, sizeBox;
};

NonClient nonClientOf(const GuiWindow& w, DWORD style, DWORD exStyle)
{
    NonClient nc;
    const int frame = frameOf(style, exStyle);
    if (hasCaption(style)) {
        nc.caption = QRect(frame, frame, w.rect.width() - 2 * frame, kCaption);
        // The close box of a window with a system menu, at the caption's
        // right end.
        if (style & WS_SYSMENU) {
            // The box is two pixels wider than high and leaves two pixels free above, below and to
            // the right. With a width of 18 and a caption whose right() is 99 it covers columns 80
            // to 97. A caption too narrow for it gets no box.
            const int height = kCaption - 4, width = height + 2;
            if (nc.caption.width() >= width + 4)
                nc.closeBox = QRect(nc.caption.right() - 1 - width, nc.caption.top() + 2, width, height);
        }
    }
    // QRect::right() and bottom() are the last column and row inside the rectangle, so the bars
    // begin one past them.
    if (style & WS_VSCROLL)
        nc.vbar = QRect(w.client.right() + 1, w.client.top(), kScrollSize, w.client.height());
    if (style & WS_HSCROLL)
        nc.hbar = QRect(w.client.left(), w.client.bottom() + 1, w.client.width(), kScrollSize);
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL))
        nc.sizeBox = QRect(nc.vbar.left(), nc.hbar.top(), kScrollSize, kScrollSize);
    return nc;
}

// Thumb of a bar of `length` pixels between its arrows (lock held).
QRect thumbOf(const QRect& bar, bool vertical, const SCROLLINFO& si)
{
    const int length = (vertical ? bar.height() : bar.width()) - 2 * kScrollSize;
    const int range = si.nMax - si.nMin + 1;
    // No thumb when the arrows use up the bar or the page shows the whole range; callers test for
    // the empty rectangle.
    if (length <= 0 || range <= 0 || (si.nPage > 0 && static_cast<int>(si.nPage) >= range))
        return QRect();
    // The thumb's length is the page's share of the track: 100 pixels, 100 units and a page of 25
    // give 25 pixels. The product is taken in 64 bits because pixels times units can exceed an
    // int.
    int thumb = si.nPage > 0 ? static_cast<int>(static_cast<long long>(length) * si.nPage / range)
                             : kScrollSize;
    thumb = std::max(thumb, 8);
    // The last position is the one that shows the final page. For 0 to 99 with a page of 25 it is
    // 75, where the offset is (100 - 25) * 75 / 75 = 75 and the thumb ends flush with the track.
    const int limit = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
    const int span = limit - si.nMin;
    const int offset =
        span > 0 ? static_cast<int>(static_cast<long long>(length - thumb) * (si.nPos - si.nMin) / span)
                 : 0;
    if (vertical) return QRect(bar.left(), bar.top() + kScrollSize + offset, bar.width(), thumb);
    return QRect(bar.left() + kScrollSize + offset, bar.top(), thumb, bar.height());
}

}  // namespace

// Gives the SB_ code of the part at pt, or -1 on the thumb or on a track without one. Only the
// position along the bar is looked at. The up codes equal the left ones in value, so one set
// serves both directions.
int scrollBarHit(const QRect& bar, bool vertical, const SCROLLINFO& si, QPoint pt)
{
    const int along = vertical ? pt.y() - bar.top() : pt.x() - bar.left();
    const int length = vertical ? bar.height() : bar.width();
    if (along < kScrollSize) return SB_LINEUP;
    if (along >= length - kScrollSize) return SB_LINEDOWN;
    const QRect thumb = thumbOf(bar, vertical, si);
    if (thumb.isEmpty()) return -1;
    const int t0 = vertical ? thumb.top() - bar.top() : thumb.left() - bar.left();
    const int t1 = t0 + (vertical ? thumb.height() : thumb.width());
    if (along < t0) return SB_PAGEUP;
    if (along >= t1) return SB_PAGEDOWN;
    return -1;
}

void paintBar(QPainter& p, const QRect& bar, bool vertical, const SCROLLINFO& si)
{
    if (bar.isEmpty()) return;
    p.fillRect(bar, QColor(0xF0, 0xF0, 0xF0));
    const QColor face(0xCD, 0xCD, 0xCD);
    const QColor arrow(0x60, 0x60, 0x60);
    QRect first = vertical ? QRect(bar.left(), bar.top(), bar.width(), kScrollSize)
                           : QRect(bar.left(), bar.top(), kScrollSize, bar.height());
    QRect last = vertical ? QRect(bar.left(), bar.bottom() - kScrollSize + 1, bar.width(), kScrollSize)
                          : QRect(bar.right() - kScrollSize + 1, bar.top(), kScrollSize, bar.height());
    for (const QRect& r : {first, last}) {
        const QPoint c = r.center();
        QPolygon tri;
        const bool isFirst = r == first;
        if (vertical)
            tri << QPoint(c.x() - 4, c.y() + (isFirst ? 2 : -2)) << QPoint(c.x() + 4, c.y() + (isFirst ? 2 : -2))
                << QPoint(c.x(), c.y() + (isFirst ? -2 : 2));
        else
            tri << QPoint(c.x() + (isFirst ? 2 : -2), c.y() - 4) << QPoint(c.x() + (isFirst ? 2 : -2), c.y() + 4)
                << QPoint(c.x() + (isFirst ? -2 : 2), c.y());
        p.setPen(arrow);
        p.setBrush(arrow);
        p.drawPolygon(tri);
    }
    const QRect thumb = thumbOf(bar, vertical, si);
    // Two pixels are trimmed across the bar and none along it, so the thumb's ends stay where
    // scrollBarHit expects them.
    if (!thumb.isEmpty()) p.fillRect(thumb.adjusted(vertical ? 2 : 0, vertical ? 0 : 2, vertical ? -2 : 0, vertical ? 0 : -2), face);
}

void paintNonClient(HWND hwnd)
{
    const DWORD style = guiStyleOf(hwnd);
    const DWORD exStyle = exStyleOf(hwnd);
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    GuiWindow* w = guiWindow(hwnd);
    if (!w || w->surface.isNull()) return;
    QPainter p(&w->surface);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Everything outside the client area belongs to the frame.
    QRegion frameArea(QRect(QPoint(0, 0), w->rect.size()));
    // The border fill below covers the whole window; without this clip it would wipe out the
    // client pixels, which share the surface.
    frameArea -= QRegion(w->client);
    p.setClipRegion(frameArea);
    const int frame = frameOf(style, exStyle);
    const QRect all(QPoint(0, 0), w->rect.size());
    if (frame > 0) {
        p.fillRect(all, qtColor(GetSysColor(COLOR_ACTIVEBORDER)));
        p.setPen(qtColor(GetSysColor(COLOR_WINDOWFRAME)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(all.adjusted(0, 0, -1, -1));
        // Shadow at top and left with highlight at bottom and right looks sunken; the close box
        // swaps the two colors and looks raised.
        if (exStyle & WS_EX_CLIENTEDGE) {
            const QRect edge = w->client.adjusted(-kEdge, -kEdge, kEdge - 1, kEdge - 1);
            p.setPen(qtColor(GetSysColor(COLOR_BTNSHADOW)));
            p.drawLine(edge.topLeft(), edge.topRight());
            p.drawLine(edge.topLeft(), edge.bottomLeft());
            p.setPen(qtColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
            p.drawLine(edge.bottomLeft(), edge.bottomRight());
            p.drawLine(edge.topRight(), edge.bottomRight());
        }
    }
    const NonClient nc = nonClientOf(*w, style, exStyle);
    if (!nc.caption.isEmpty()) {
        const bool active = input().active == hwnd;
        p.fillRect(nc.caption, qtColor(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION)));
        QFont font = qtFont(nullptr);
        p.setFont(font);
        p.setPen(qtColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)));
        const QRect textRect = nc.caption.adjusted(6, 0, nc.closeBox.isEmpty() ? -6 : -(nc.closeBox.width() + 8), 0);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   fromAnsi(w->text.c_str(), static_cast<int>(w->text.size())));
    }
    if (!nc.closeBox.isEmpty()) {
        const QRect& b = nc.closeBox;
        p.fillRect(b, qtColor(GetSysColor(COLOR_BTNFACE)));
        p.setBrush(Qt::NoBrush);
        p.setPen(qtColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(qtColor(GetSysColor(COLOR_BTNSHADOW)));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        // The cross: two strokes two pixels wide.
        QPen cross(qtColor(GetSysColor(COLOR_BTNTEXT)));
        cross.setWidth(2);
        p.setPen(cross);
        const QPoint c = b.center();
        // A box of 18 by 16 gives 16 / 2 - 4 = 4, so each stroke runs from 4 left of the center to
        // 4 right of it.
        const int half = std::min(b.width(), b.height()) / 2 - 4;
        p.drawLine(c + QPoint(-half, -half), c + QPoint(half, half));
        p.drawLine(c + QPoint(-half, half), c + QPoint(half, -half));
    }
    paintBar(p, nc.vbar, true, w->bars[SB_VERT].info);
    paintBar(p, nc.hbar, false, w->bars[SB_HORZ].info);
    if (!nc.sizeBox.isEmpty()) p.fillRect(nc.sizeBox, qtColor(GetSysColor(COLOR_BTNFACE)));
    w->ncDirty = false;
    if (w->widget) w->widget->update();
}

// Classifies a screen point by going through client area, scroll bars, sizing border and caption
// parts in that order; what is left of the window counts as border.
LRESULT defaultHitTest(HWND hwnd, POINT screen)
{
    const DWORD style = guiStyleOf(hwnd);
    const DWORD exStyle = exStyleOf(hwnd);
    std::lock_guard<std::recursive_mutex> lock(guiMutex());
    const GuiWindow* w = guiWindow(hwnd);
    if (!w) return HTNOWHERE;
    const QPoint pt = QPoint(screen.x, screen.y) - screenOrigin(*w);
    const QRect all(QPoint(0, 0), w->rect.size());
    if (!all.contains(pt)) return HTNOWHERE;
    if (w->client.contains(pt)) return HTCLIENT;
    const NonClient nc = nonClientOf(*w, style, exStyle);
    if (nc.vbar.contains(pt)) return HTVSCROLL;
    if (nc.hbar.contains(pt)) return HTHSCROLL;
    if (style & WS_THICKFRAME) {
        const int f = kSizingFrame;
        const bool left = pt.x() < f, right = pt.x() >= all.width() - f;
        const bool top = pt.y() < f, bottom = pt.y() >= all.height() - f;
        // The corners come before the sides, since a point in a corner passes two side tests at
        // once.
        if (top && left) return HTTOPLEFT;
        if (top && right) return HTTOPRIGHT;
        if (bottom && left) return HTBOTTOMLEFT;
        if (bottom && right) return HTBOTTOMRIGHT;
        if (left) return HTLEFT;
        if (right) return HTRIGHT;
        if (top) return HTTOP;
        if (bottom) return HTBOTTOM;
    }
    if (!nc.closeBox.isEmpty() && nc.closeBox.contains(pt)) return HTCLOSE;
    if (nc.caption.contains(pt)) return HTCAPTION;
    if (!nc.sizeBox.isEmpty() && nc.sizeBox.contains(pt)) return HTBORDER;
    return HTBORDER;
}

// Clicks in the window's own scroll bars scroll by line or page.
void scrollBarClick(HWND hwnd, LRESULT hit, POINT screen)
{
    const bool vertical = hit == HTVSCROLL;
    int code;
    {
        // The lock must be gone before SendMessage below, which runs the window's procedure; that
        // would otherwise execute with the GUI locked against other threads.
        std::lock_guard<std::recursive_mutex> lock(guiMutex());
        const GuiWindow* w = guiWindow(hwnd);
        if (!w) return;
        const NonClient nc = nonClientOf(*w, guiStyleOf(hwnd), exStyleOf(hwnd));
        const QRect bar = vertical ? nc.vbar : nc.hbar;
        const QPoint pt = QPoint(screen.x, screen.y) - screenOrigin(*w);
        code = scrollBarHit(bar, vertical, w->bars[vertical ? SB_VERT : SB_HORZ].info, pt);
        if (code < 0) return;
    }
    const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
    // The handler sees a complete scroll: one step, then SB_ENDSCROLL. The zero lParam marks the
    // window's own bar as opposed to a scroll bar control.
    SendMessage(hwnd, message, MAKEWPARAM(static_cast<WORD>(code), 0), 0);
    SendMessage(hwnd, message, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
}

}  // namespace detail
}  // namespace mfc
