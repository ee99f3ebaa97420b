/*
 * Draws the overlay shapes and hit-tests points. A draw method selects its pen and brush through a
 * local ShapeTools, converts its image coordinates to window pixels with the viewer's conversions
 * and calls GDI; ShapeTools restores the DC when the method returns. Circles, ellipses, rectangles
 * and lines grow with the zoom, while point symbols keep a fixed size in window pixels.
 */
#include "ui/components/picturescope/Shapes2D.h"

#include <cmath>

#include "ui/components/picturescope/PictureScope.h"

namespace imgv {

namespace {

void applyContentColor(int c, unsigned char fill[3], bool& transparent)
{
    if (c == Entity2D::NONE) {
        transparent = true;
    } else if (Entity2D::colorOf(c, fill)) {
        // A colour that colorOf() rejects leaves the transparency as it was.
        transparent = false;
    }
}

// The pen of the entity and, for filled shapes, the hollow stock brush or a
// solid one, selected for the lifetime of the object.
class ShapeTools {
public:
    // The fill bytes are read only when filled is set and transparent is not, so unfilled shapes
    // may pass null. Unfilled also means that the DC's current brush stays selected. Pen width 0
    // gives a one-pixel line whatever the mapping.
    ShapeTools(HDC dc, COLORREF pen, bool filled, const unsigned char fill[3], bool transparent)
        : _dc(dc), _pen(CreatePen(PS_SOLID, 0, pen))
    {
        _oldPen = SelectObject(dc, _pen);
        if (!filled) return;
        if (!transparent) _brush = CreateSolidBrush(RGB(fill[0], fill[1], fill[2]));
        _oldBrush = SelectObject(dc, _brush ? _brush : GetStockObject(HOLLOW_BRUSH));
        _selectedBrush = true;
    }
    ~ShapeTools()
    {
        // The old objects go back first: GDI objects must not be deleted while they are selected
        // into a DC.
        if (_selectedBrush) SelectObject(_dc, _oldBrush);
        SelectObject(_dc, _oldPen);
        DeleteObject(_pen);
        if (_brush) DeleteObject(_brush);
    }
    ShapeTools(const ShapeTools&) = delete;
    ShapeTools& operator=(const ShapeTools&) = delete;

private:
    HDC _dc;
    HPEN _pen;
    HGDIOBJ _oldPen = nullptr;
    HBRUSH _brush = nullptr;
    HGDIOBJ _oldBrush = nullptr;
    bool _selectedBrush = false;
};

// The cast drops the fraction towards zero: 12.9 becomes 12 and -0.5 becomes 0.
int wndX(const PictureScope& v, double x) { return static_cast<int>(v.fromImgToVP_X(x)); }
int wndY(const PictureScope& v, double y) { return static_cast<int>(v.fromImgToVP_Y(y)); }

void segment(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void closedPath(HDC dc, const POINT* pts, int n)
{
    MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
    for (int i = 1; i < n; ++i) LineTo(dc, pts[i].x, pts[i].y);
    // LineTo leaves out its end point; the next segment starts there and the last one returns to
    // the first point, so the outline has no gap.
    LineTo(dc, pts[0].x, pts[0].y);
}

}  // namespace

void CentredShape2D::setContentColor(Color c) { applyContentColor(c, _fill, _transparent); }
void Rect2D::setContentColor(Color c) { applyContentColor(c, _fill, _transparent); }

void Circle2D::draw(const PictureScope& viewer, HDC dc) const
{
    ShapeTools tools(dc, RGB(red(), green(), blue()), true, _fill, _transparent);
    const double X = viewer.fromImgToVP_X(_x), Y = viewer.fromImgToVP_Y(_y);
    // The radius is in image pixels: at zoom 2 a radius of 5 around X = 100 spans 90 to 110.
    const double r = viewer.getZoomFactor() * _radius;
    Ellipse(dc, static_cast<int>(X - r), static_cast<int>(Y - r), static_cast<int>(X + r),
            static_cast<int>(Y + r));
}

void Ellipse2D::draw(const PictureScope& viewer, HDC dc) const
{
    ShapeTools tools(dc, RGB(red(), green(), blue()), true, _fill, _transparent);
    const double X = viewer.fromImgToVP_X(_x), Y = viewer.fromImgToVP_Y(_y);
    const double z = viewer.getZoomFactor();
    Ellipse(dc, static_cast<int>(X - z * _rx), static_cast<int>(Y - z * _ry),
            static_cast<int>(X + z * _rx), static_cast<int>(Y + z * _ry));
}

void Line2D::draw(const PictureScope& viewer, HDC dc) const
{
    ShapeTools tools(dc, RGB(red(), green(), blue()), false, nullptr, true);
    segment(dc, wndX(viewer, _ax), wndY(viewer, _ay), wndX(viewer, _bx), wndY(viewer, _by));
}

void Rect2D::draw(const PictureScope& viewer, HDC dc) const
{
    ShapeTools tools(dc, RGB(red(), green(), blue()), true, _fill, _transparent);
    Rectangle(dc, wndX(viewer, _left), wndY(viewer, _top), wndX(viewer, _right), wndY(viewer, _bottom));
}

void Point2D::draw(const PictureScope& viewer, HDC dc) const
{
    ShapeTools tools(dc, RGB(red(), green(), blue()), false, nullptr, true);
    const int X = wndX(viewer, _x), Y = wndY(viewer, _y);
    const auto plus = [&] {
        // The end lies one pixel further out than the start because LineTo omits its last pixel: X
        // - 3 to X + 4 draws X - 3 to X + 3, seven pixels centred on X.
        segment(dc, X - 3, Y, X + 4, Y);
        segment(dc, X, Y - 3, X, Y + 4);
    };
    const auto cross = [&] {
        segment(dc, X - 3, Y - 3, X + 4, Y + 4);
        segment(dc, X - 3, Y + 3, X + 4, Y - 4);
    };
    switch (_symbol) {
        case PLUS: plus(); break;
        case CROSS: cross(); break;
        case STAR: plus(); cross(); break;
        case CIRCLE:
            Ellipse(dc, X - 5, Y - 6, X + 6, Y + 5);
            MoveToEx(dc, X, Y, nullptr);
            break;
        case SQUARE:
            Rectangle(dc, X - 3, Y - 3, X + 4, Y + 4);
            MoveToEx(dc, X, Y, nullptr);
            break;
        case STAR4: {
            const POINT p[] = {{X - 4, Y}, {X - 1, Y + 1}, {X, Y + 4}, {X + 1, Y + 1},
                               {X + 4, Y}, {X + 1, Y - 1}, {X, Y - 4}, {X - 1, Y - 1}};
            closedPath(dc, p, 8);
            break;
        }
        case DIAGONAL_STAR4: {
            const POINT p[] = {{X - 4, Y - 4}, {X, Y - 1}, {X + 4, Y - 4}, {X + 1, Y},
                               {X + 4, Y + 4}, {X, Y + 1}, {X - 4, Y + 4}, {X - 1, Y}};
            closedPath(dc, p, 8);
            break;
        }
        default: break;
    }
}

bool Point2D::isPicked(double x, double y, double tolerance, double& distance) const
{
    if (!pickable()) return false;
    // Written even when the point turns out to be too far away, but left untouched for an entity
    // that is not pickable. Position (13, 14) against a point at (10, 10) gives 5, which a
    // tolerance of 5 still accepts.
    distance = std::hypot(x - _x, y - _y);
    return distance <= tolerance;
}

}  // namespace imgv
