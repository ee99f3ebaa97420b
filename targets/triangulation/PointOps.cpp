/*
 * Supplies arithmetic and small vector operations for image points as free functions. The binary
 * operators return new points, while the compound ones, unary minus and normalize change their
 * argument and return a reference to it. A zero divisor or norm raises nothing and yields
 * infinities or NaN.
 */
#include "targets/triangulation/PointOps.h"

#include <cmath>

namespace Ipp {

bool operator==(const Point<double>& a, const Point<double>& b)
{
    // Exact comparison without tolerance; a point holding NaN differs even from itself.
    return a.x == b.x && a.y == b.y;
}

bool operator!=(const Point<double>& a, const Point<double>& b)
{
    return !(a == b);
}

Point<double> operator+(const Point<double>& a, const Point<double>& b)
{
    return Point<double>(a.x + b.x, a.y + b.y);
}

Point<double> operator-(const Point<double>& a, const Point<double>& b)
{
    return Point<double>(a.x - b.x, a.y - b.y);
}

// After q = -p, both hold the negated value, so copy p first if it is still needed.
Point<double>& operator-(Point<double>& p)
{
    p.x = -p.x;
    p.y = -p.y;
    return p;
}

Point<double> operator*(const Point<double>& p, const double& s)
{
    return Point<double>(p.x * s, p.y * s);
}

Point<double>& operator*=(Point<double>& p, const double& s)
{
    p.x *= s;
    p.y *= s;
    return p;
}

Point<double> operator/(const Point<double>& p, const double& s)
{
    // Multiplying by the reciprocal can differ from a true division in the last bit.
    const double k = 1.0 / s;
    return Point<double>(p.x * k, p.y * k);
}

Point<double>& operator/=(Point<double>& p, const double& s)
{
    const double k = 1.0 / s;
    return p *= k;
}

Point<double>& operator+=(Point<double>& p, const Point<double>& o)
{
    p.x += o.x;
    p.y += o.y;
    return p;
}

Point<double>& operator-=(Point<double>& p, const Point<double>& o)
{
    p.x -= o.x;
    p.y -= o.y;
    return p;
}

double dot(const Point<double>& p, const Point<double>& o)
{
    return p.x * o.x + p.y * o.y;
}

// The sign depends on the order: (1, 0) with (0, 1) gives 1, swapped it gives -1.
double cross(const Point<double>& p, const Point<double>& o)
{
    return p.x * o.y - p.y * o.x;
}

double squaredNorm(const Point<double>& p)
{
    return p.x * p.x + p.y * p.y;
}

double norm(const Point<double>& p)
{
    return std::sqrt(squaredNorm(p));
}

double length(const Point<double>& p)
{
    return norm(p);
}

Point<double>& normalize(Point<double>& p)
{
    return p *= 1.0 / norm(p);
}

// For (3, 4) this gives (-4, 3), and cross(p, result) is 9 + 16 = 25; indirectNormal gives -25.
Point<double> directNormal(const Point<double>& p)
{
    return Point<double>(-p.y, p.x);
}

Point<double> indirectNormal(const Point<double>& p)
{
    return Point<double>(p.y, -p.x);
}

}  // namespace Ipp
