/*
 * Converts points and rectangles between absolute coordinates and a frame with its own origin and
 * angle. The sine and cosine are computed once at construction, and the point and rectangle
 * overloads all go through the two scalar ones.
 */
#include "vision/drawing/Mark2D.h"

#include <cmath>

#include "vision/drawing/Mapping2D.h"

namespace drw {

Mark2D::Mark2D() = default;

Mark2D::Mark2D(const Ipp::Point<double>& origin, double theta)
    : _x0(origin.x), _y0(origin.y), _cos(std::cos(theta)), _sin(std::sin(theta))
{
}

void Mark2D::fromAbs(double x, double y, double& u, double& v) const
{
    const double dx = x - _x0, dy = y - _y0;
    // A quarter turn takes the offset (1, 0) to (0, 1).
    u = _cos * dx - _sin * dy;
    v = _sin * dx + _cos * dy;
}

void Mark2D::toAbs(double u, double v, double& x, double& y) const
{
    // The transposed rotation undoes fromAbs, so the origin is added after turning.
    const double nx = _cos * u + _sin * v + _x0;
    const double ny = -_sin * u + _cos * v + _y0;
    x = nx;
    y = ny;
}

void Mark2D::fromAbs(const Ipp::Point<double>& in, Ipp::Point<double>& out) const
{
    fromAbs(in.x, in.y, out.x, out.y);
}

void Mark2D::toAbs(const Ipp::Point<double>& in, Ipp::Point<double>& out) const
{
    toAbs(in.x, in.y, out.x, out.y);
}

Rectangle Mark2D::fromAbs(const Rectangle& r) const
{
    return detail::boundsOfMappedCorners(
        r, [this](double x, double y, double& u, double& v) { fromAbs(x, y, u, v); });
}

Rectangle Mark2D::toAbs(const Rectangle& r) const
{
    return detail::boundsOfMappedCorners(
        r, [this](double x, double y, double& u, double& v) { toAbs(x, y, u, v); });
}

}  // namespace drw
