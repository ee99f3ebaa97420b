/*
 * Measures distances from points to lines in space and in the plane, and intersects a line with a
 * plane. Directions and normals are scaled to unit length first, so callers may pass any non-zero
 * length. Plane lines are held as an angle and a signed distance, and both polar functions rely on
 * the same equation, y cos(angle) - x sin(angle) = distance.
 */
#include "library/processing/math/Geometry.h"

#include <cmath>

#include "library/processing/math/MathError.h"

namespace {

const double kHalfPi = 1.57079632679489661923;

struct V3 {
    double x, y, z;
};

V3 v3(const Vector& v)
{
    return V3{v[0], v[1], v[2]};
}

double dot(const V3& a, const V3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double norm(const V3& a)
{
    return std::sqrt(dot(a, a));
}

V3 scaled(const V3& a, double s)
{
    return V3{a.x * s, a.y * s, a.z * s};
}

V3 minus(const V3& a, const V3& b)
{
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}

V3 cross(const V3& a, const V3& b)
{
    return V3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

double pointToLine3DDist(const Vector& a, const Vector& d, const Vector& x)
{
    if (a.getSize() != 3 || d.getSize() != 3) MATH_THROW("Invalid Line vector size");
    if (x.getSize() != 3) MATH_THROW("Invalid Point vector size");
    const V3 dir = v3(d);
    const double len = norm(dir);
    if (len == 0.0) MATH_THROW("Invalid Line direction vector, should not be null");
    // The cross product with a unit direction has the length of the perpendicular offset. For a
    // line through the origin along (2, 0, 0) and x = (5, 3, 4), it is (0, 4, -3), so the distance
    // is 5.
    return norm(cross(minus(v3(x), v3(a)), scaled(dir, 1.0 / len)));
}

void computePolarLine(const Vector& a, const Vector& b, double& angle, double& distance)
{
    if (a.getSize() != 2 || b.getSize() != 2) MATH_THROW("Invalid vector size");
    const double dx = a[0] - b[0];
    // A vertical line has no finite slope and gets pi/2. Two equal points also take this branch
    // and yield the vertical line through them.
    const double alpha = dx == 0.0 ? kHalfPi : std::atan((a[1] - b[1]) / dx);
    angle = alpha;
    // The sign matters and must be kept for pointToPolarLineDist. Points (3, 1) and (3, 5) give
    // pi/2 and about -3; point (5, 0) is then 2 away.
    distance = a[1] * std::cos(alpha) - a[0] * std::sin(alpha);
}

double pointToPolarLineDist(double angle, double distance, const Vector& p)
{
    if (p.getSize() != 2) MATH_THROW("Invalid vector size");
    return std::fabs(std::cos(angle) * p[1] - std::sin(angle) * p[0] - distance);
}

bool planLineIntersection(const Vector& q, const Vector& n, const Vector& a, const Vector& d,
                          Vector& out)
{
    if (q.getSize() != 3 || n.getSize() != 3) MATH_THROW("Invalid Plan vector size");
    if (a.getSize() != 3 || d.getSize() != 3) MATH_THROW("Invalid Line vector size");
    if (out.getSize() != 3) MATH_THROW("Invalid Point vector size");
    const V3 normal = v3(n), dir = v3(d);
    const double ln = norm(normal), ld = norm(dir);
    if (ln == 0.0) MATH_THROW("Invalid plan normal vector, should not be null");
    if (ld == 0.0) MATH_THROW("Invalid line direction vector, should not be null");
    const V3 nu = scaled(normal, 1.0 / ln), du = scaled(dir, 1.0 / ld);
    const double g = dot(du, nu);
    // Only an exactly zero cosine counts as parallel. This also covers a line lying in the plane,
    // and out is left unchanged.
    if (g == 0.0) return false;
    const V3 p = v3(a);
    // Signed length from a along the unit direction; a negative value is accepted, so the line
    // extends both ways. For the plane z = 0, a = (1, 1, 4) and d = (0, 0, -3), g = -1 and t = 4,
    // which gives (1, 1, 0).
    const double t = -dot(minus(p, v3(q)), nu) / g;
    out[0] = p.x + t * du.x;
    out[1] = p.y + t * du.y;
    out[2] = p.z + t * du.z;
    return true;
}
