// Lines and shapes on a DC: pens' pixels as GDI sets them.
#include <algorithm>
#include <cstdlib>

#include "platform/mfc/detail/GdiState.h"

namespace mfc {
namespace detail {
namespace {

// The pixels of a line from a to b without b (Bresenham).
std::vector<QPoint> linePixels(QPoint a, QPoint b)
{
    std::vector<QPoint> pts;
    int x = a.x(), y = a.y();
    // dy is kept negative so that a single error term, dx + dy, serves lines of every slope and
    // direction.
    const int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    const int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    while (x != b.x() || y != b.y()) {
        pts.emplace_back(x, y);
        // Both tests use the same e2, so one pass can step in x and y together. From (0,0) to
        // (4,2), dx is 4, dy is -2 and err starts at 2; the pixels are (0,0), (1,1), (2,1) and
        // (3,2).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return pts;
}

// Draws nothing when penOf finds no pen or when both ends are the same point. It leaves its own
// pen and brush settings in the painter, so a caller must set its own again before drawing more.
void strokeLine(QPainter& p, const Dc& dc, QPoint a, QPoint b)
{
    QColor color;
    int width;
    if (!penOf(dc, &color, &width)) return;
    if (width <= 1) {
        const std::vector<QPoint> pts = linePixels(a, b);
        p.setPen(QPen(color, 1));
        if (!pts.empty()) p.drawPoints(pts.data(), static_cast<int>(pts.size()));
        return;
    }
    // A wide line: each pixel of the thin one widened across the line's
    // main direction (width pixels centred on it), flat at both ends.
    const bool mostlyHorizontal = std::abs(b.x() - a.x()) >= std::abs(b.y() - a.y());
    // An even width puts its extra pixel after the line: width 4 gives one pixel before and two
    // after, width 5 gives two on each side.
    const int before = (width - 1) / 2;
    // With no pen, drawRect covers exactly the rectangle's pixels; an outline would widen each
    // slice.
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPoint& pt : linePixels(a, b)) {
        if (mostlyHorizontal)
            p.drawRect(QRect(pt.x(), pt.y() - before, 1, width));
        else
            p.drawRect(QRect(pt.x() - before, pt.y(), width, 1));
    }
    p.setBrush(Qt::NoBrush);
}

}  // namespace

}  // namespace detail
}  // namespace mfc

namespace win {

using namespace mfc::detail;
using Lock = std::lock_guard<std::recursive_mutex>;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    if (!dc) return 0;
    // The old position is stored before the new one replaces it.
    if (previous) *previous = POINT{dc->st.pos.x(), dc->st.pos.y()};
    dc->st.pos = QPoint(x, y);
    return 1;
}

// The end point is left undrawn but becomes the current position, so the next LineTo starts on it
// and no joint is drawn twice. The position moves even when the DC has no pen to draw with.
BOOL LineTo(HDC hdc, int x, int y)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        strokeLine(p, dc, dc.st.pos, QPoint(x, y));
        dc.st.pos = QPoint(x, y);
    }) ? 1 : 0;
}

// Neither reads nor moves the current position. Each segment omits its end, so the pixel of the
// last point stays undrawn.
BOOL Polyline(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        for (int i = 1; i < count; ++i)
            strokeLine(p, dc, QPoint(points[i - 1].x, points[i - 1].y), QPoint(points[i].x, points[i].y));
    }) ? 1 : 0;
}

// The interior is filled first so that the outline lies on top of it. A brush without a colour
// leaves the outline alone.
BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    if (!points || count < 2) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        QPolygon poly;
        for (int i = 0; i < count; ++i) poly << QPoint(points[i].x, points[i].y);
        QColor fill;
        if (brushColor(dc, dc.st.brush, &fill)) {
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawPolygon(poly, Qt::OddEvenFill);
        }
        // The modulo closes the figure: three points give the edges 0-1, 1-2 and 2-0. Each edge
        // omits its end, which the next edge draws as its start.
        for (int i = 0; i < count; ++i)
            strokeLine(p, dc, poly[i], poly[(i + 1) % count]);
    }) ? 1 : 0;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        const QRect r = normalized(left, top, right, bottom);
        QColor fill, line;
        int width = 1;
        const bool hasFill = brushColor(dc, dc.st.brush, &fill);
        if (!penOf(dc, &line, &width)) {
            // Without a pen the filled area is a pixel smaller.
            if (hasFill) p.fillRect(r.adjusted(0, 0, -1, -1), fill);
            return;
        }
        // The fill is inset by the pen's width on each side, leaving the border to the four bands
        // below.
        if (hasFill) p.fillRect(r.adjusted(width, width, -width, -width), fill);
        // The outline: bands of the pen's width inside the rectangle.
        p.fillRect(QRect(r.left(), r.top(), r.width(), width), line);
        // bottom() is the last row inside, hence the + 1: for rows 0 to 9 and a width of 2 the
        // band starts at 8 and covers 8 and 9. The right band is placed in the same way.
        p.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), line);
        p.fillRect(QRect(r.left(), r.top(), width, r.height()), line);
        p.fillRect(QRect(r.right() - width + 1, r.top(), width, r.height()), line);
    }) ? 1 : 0;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        const QRect r = normalized(left, top, right, bottom);
        QColor fill, line;
        int width = 1;
        p.setBrush(brushColor(dc, dc.st.brush, &fill) ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (penOf(dc, &line, &width)) p.setPen(QPen(line, width));
        else p.setPen(Qt::NoPen);
        // Qt's one-pixel outline reaches one pixel past the right and bottom of the given
        // rectangle, so the rectangle is shrunk to keep the outline inside.
        p.drawEllipse(r.adjusted(0, 0, -1, -1));
    }) ? 1 : 0;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height)
{
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        const QRect r = normalized(left, top, right, bottom);
        QColor fill, line;
        int w = 1;
        p.setBrush(brushColor(dc, dc.st.brush, &fill) ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (penOf(dc, &line, &w)) p.setPen(QPen(line, w));
        else p.setPen(Qt::NoPen);
        // The arguments are the full width and height of the corner ellipse, while Qt takes radii.
        // Dividing by 2.0 keeps odd sizes exact: 5 gives 2.5.
        p.drawRoundedRect(r.adjusted(0, 0, -1, -1), width / 2.0, height / 2.0);
    }) ? 1 : 0;
}

// Uses the brush passed in, not the one selected in the DC. A brush without a colour paints
// nothing and does not count as a failure.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        QColor c;
        if (brushColor(dc, brush, &c)) p.fillRect(normalized(rect->left, rect->top, rect->right, rect->bottom), c);
    }) ? 1 : 0;
}

// The frame is one pixel wide and takes its colour from the brush; the DC's pen plays no part.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc& dc) {
        QColor c;
        if (!brushColor(dc, brush, &c)) return;
        const QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
        // Without this test a rectangle of zero width but some height would still get its
        // one-pixel side columns.
        if (r.isEmpty()) return;
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    }) ? 1 : 0;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rect)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc&) {
        const QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
        if (r.isEmpty()) return;
        // Every other pixel of the border inverted: drawing it twice removes it.
        std::vector<QPoint> pts;
        for (int x = r.left(); x <= r.right(); ++x) {
            // The pattern follows the parity of x + y, so a second call with the same rectangle
            // hits the same pixels.
            if ((x + r.top()) % 2 == 0) pts.emplace_back(x, r.top());
            // In a rectangle one row high, top and bottom are the same row; adding its pixels
            // twice would invert them back.
            if (r.bottom() != r.top() && (x + r.bottom()) % 2 == 0) pts.emplace_back(x, r.bottom());
        }
        // The corners belong to the horizontal loop, so the columns start one row below the top
        // and stop before the bottom.
        for (int y = r.top() + 1; y < r.bottom(); ++y) {
            if ((r.left() + y) % 2 == 0) pts.emplace_back(r.left(), y);
            if (r.right() != r.left() && (r.right() + y) % 2 == 0) pts.emplace_back(r.right(), y);
        }
        // This mode inverts the destination and ignores the source colour; the black pen merely
        // selects the pixels.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 1));
        if (!pts.empty()) p.drawPoints(pts.data(), static_cast<int>(pts.size()));
    }) ? 1 : 0;
}

// Inverting the same rectangle a second time restores its pixels.
BOOL InvertRect(HDC hdc, const RECT* rect)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc&) {
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.fillRect(normalized(rect->left, rect->top, rect->right, rect->bottom), Qt::black);
    }) ? 1 : 0;
}

// On success the result is the colour passed in, not one read back from the surface.
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    const bool ok = draw(hdc, [&](QPainter& p, Dc&) { p.fillRect(QRect(x, y, 1, 1), qtColor(color)); });
    return ok ? color : CLR_INVALID;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    Lock lock(guiMutex());
    Dc* dc = dcOf(hdc);
    Target t;
    if (!dc || !targetOf(*dc, &t)) return CLR_INVALID;
    // This reads the image directly, without a painter, so the origin and viewport offsets are
    // added by hand. A point outside the clip gives CLR_INVALID.
    const QPoint at = t.origin + dc->st.viewport + QPoint(x, y);
    if (!t.clip.contains(at)) return CLR_INVALID;
    const QRgb c = t.image->pixel(at);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags)
{
    if (!rect) return 0;
    return draw(hdc, [&](QPainter& p, Dc&) {
        QRect r = normalized(rect->left, rect->top, rect->right, rect->bottom);
        // Draws one ring and then shrinks r, so the inner ring lands inside the outer one. If edge
        // names neither of the ring's bits it returns before shrinking, and the next ring takes
        // the outermost place.
        auto band = [&](UINT raised, UINT sunken, int light, int dark) {
            if (!(edge & (raised | sunken))) return;
            // A raised ring is light at the top and left and dark at the bottom and right; a
            // sunken one swaps the two.
            const QColor tl = qtColor(GetSysColor((edge & raised) ? light : dark));
            const QColor br = qtColor(GetSysColor((edge & raised) ? dark : light));
            if (flags & BF_TOP) p.fillRect(QRect(r.left(), r.top(), r.width(), 1), tl);
            if (flags & BF_LEFT) p.fillRect(QRect(r.left(), r.top(), 1, r.height()), tl);
            // Bottom and right are drawn last, so they own the corners they share with the top and
            // left lines.
            if (flags & BF_BOTTOM) p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
            if (flags & BF_RIGHT) p.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
            r.adjust(1, 1, -1, -1);
        };
        band(BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        band(BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW);
    }) ? 1 : 0;
}

}  // namespace win
