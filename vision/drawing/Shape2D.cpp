/*
 * Describes flat shapes by a centre and a size, and tells whether a point lies in them. The
 * convenience overloads in the base class end in the two virtual functions that a shape supplies
 * or inherits. The contains tests use no square roots and count the outline as inside. Setters
 * that can refuse a size do so before storing anything, so the shape keeps its former state.
 */
#include "vision/drawing/Shape2D.h"

#include <algorithm>
#include <cmath>

#include "vision/drawing/DrawingError.h"

namespace drw {

AbstractShape2D::~AbstractShape2D() = default;

bool AbstractShape2D::contains(const Ipp::Point<double>& p) const
{
    return contains(p.x, p.y);
}

void AbstractShape2D::getBounds(Ipp::Point<double>& min, Ipp::Point<double>& max) const
{
    getBounds(min.x, min.y, max.x, max.y);
}

Rectangle AbstractShape2D::getBounds() const
{
    double xmin, ymin, xmax, ymax;
    getBounds(xmin, ymin, xmax, ymax);
    return Rectangle(Ipp::Point<double>((xmin + xmax) / 2, (ymin + ymax) / 2), xmax - xmin,
                     ymax - ymin);
}

RectangularShape::RectangularShape() = default;

RectangularShape::RectangularShape(double width, double height) : _width(width), _height(height) {}

RectangularShape::RectangularShape(const Ipp::Point<double>& centre, double width, double height)
    : _cx(centre.x), _cy(centre.y), _width(width), _height(height)
{
}

RectangularShape::RectangularShape(const RectangularShape& other) = default;

RectangularShape& RectangularShape::operator=(const RectangularShape& other) = default;

RectangularShape::~RectangularShape() = default;

void RectangularShape::getBounds(double& xmin, double& ymin, double& xmax, double& ymax) const
{
    xmin = getMinX();
    ymin = getMinY();
    xmax = getMaxX();
    ymax = getMaxY();
}

// With p = (4, 0) and q = (0, 2) the width is -4 and getMinX() gives 4, above getMaxX() at 0, so a
// rectangle would contain no point.
void RectangularShape::setFrameFromDiag(const Ipp::Point<double>& p, const Ipp::Point<double>& q)
{
    _cx = (p.x + q.x) / 2;
    _cy = (p.y + q.y) / 2;
    _width = q.x - p.x;
    _height = q.y - p.y;
}

Rectangle::Rectangle() = default;

Rectangle::Rectangle(double width, double height) : RectangularShape(width, height) {}

Rectangle::Rectangle(const Ipp::Point<double>& centre, double width, double height)
    : RectangularShape(centre, width, height)
{
}

Rectangle::Rectangle(const Rectangle& other) = default;

Rectangle::~Rectangle() = default;

bool Rectangle::contains(double x, double y) const
{
    return getMinX() <= x && x <= getMaxX() && getMinY() <= y && y <= getMaxY();
}

Ellipse::Ellipse() = default;

Ellipse::Ellipse(double width, double height) : RectangularShape(width, height) {}

Ellipse::Ellipse(const Ipp::Point<double>& centre, double width, double height)
    : RectangularShape(centre, width, height)
{
}

Ellipse::Ellipse(const Ellipse& other) = default;

Ellipse::~Ellipse() = default;

bool Ellipse::contains(double x, double y) const
{
    // dx^2 / a^2 + dy^2 / b^2 <= 1 without the divisions.
    const double a2 = (_width / 2) * (_width / 2), b2 = (_height / 2) * (_height / 2);
    const double dx = x - _cx, dy = y - _cy;
    // With width 6 and height 4, a2 is 9 and b2 is 4; the offset (3, 0) gives 36 >= 36 and is
    // inside.
    return b2 * a2 >= a2 * dy * dy + b2 * dx * dx;
}

Oblong::Oblong() = default;

Oblong::Oblong(const Oblong& other) = default;

Oblong::~Oblong() = default;

void Oblong::setOblong(double width, double height)
{
    setOblong(Ipp::Point<double>(_cx, _cy), width, height);
}

void Oblong::setOblong(const Ipp::Point<double>& centre, double width, double height)
{
    if (width < height) DRAWING_THROW("Invalid oblong shape : width should be superior to height");
    _cx = centre.x;
    _cy = centre.y;
    _width = width;
    _height = height;
}

bool Oblong::contains(double x, double y) const
{
    // Symmetry folds the point into one quadrant, so one half-disc stands for both.
    const double a = std::fabs(x - _cx), b = std::fabs(y - _cy);
    // A width of 10 and height of 4 give r = 2 and a straight part reaching l = 3 from the centre.
    // The offset (5, 1) then fails, as 2 * 2 + 1 * 1 is above 4.
    const double r = _height / 2, l = _width / 2 - r;
    if (b > r) return false;
    // b <= r holds from here on, so the distance along x is enough.
    if (a <= l) return true;
    return (a - l) * (a - l) + b * b <= r * r;
}

RndRectangle::RndRectangle() = default;

RndRectangle::RndRectangle(const RndRectangle& other) = default;

RndRectangle& RndRectangle::operator=(const RndRectangle& other) = default;

RndRectangle::~RndRectangle() = default;

void RndRectangle::setRndRectangle(double width, double height, double radius)
{
    setRndRectangle(Ipp::Point<double>(_cx, _cy), width, height, radius);
}

void RndRectangle::setRndRectangle(const Ipp::Point<double>& centre, double width, double height,
                                   double radius)
{
    // Equality is accepted; a square then becomes a disc.
    if (2 * radius > std::min(width, height))
        DRAWING_THROW(
            "Invalid round rectangle shape : arc diameter should be inferior to the smallest "
            "dimension");
    _cx = centre.x;
    _cy = centre.y;
    _width = width;
    _height = height;
    _radius = radius;
}

bool RndRectangle::contains(double x, double y) const
{
    const double a = std::fabs(x - _cx), b = std::fabs(y - _cy);
    const double A = _width / 2, B = _height / 2, r = _radius;
    // Two crossing bands cover all but the four corner squares.
    if (b <= B - r && a <= A) return true;
    if (a <= A - r && b <= B) return true;
    // What remains is measured from the centre of the corner arc. For 10 x 6 with radius 2, the
    // offset (4.5, 2.5) gives da = db = 1.5 and 4.5 > 4, so it is outside.
    const double da = a - (A - r), db = b - (B - r);
    return da * da + db * db <= r * r;
}

}  // namespace drw
