/*
 * Computes the cross ratio of four points from plain distances, and inverts it by placing the
 * fourth point as a weighted homogeneous sum of the first and third.
 */
#include "library/processing/math/CrossRatio.h"

#include <cmath>

#include "library/processing/math/MathError.h"

namespace {

const double kEps = 2.220446049250313e-16;  // 2^-52

void checkPoint(const Vector& p)
{
    if (p.getSize() != 2 && p.getSize() != 3) MATH_THROW("Invalid vector size");
}

double distance(const Vector& p, const Vector& q)
{
    const double dx = p[0] - q[0], dy = p[1] - q[1];
    return std::sqrt(dx * dx + dy * dy);
}

struct H3 {
    double x, y, w;
};

H3 cross(const H3& a, const H3& b)
{
    return H3{a.y * b.w - a.w * b.y, a.w * b.x - a.x * b.w, a.x * b.y - a.y * b.x};
}

double norm(const H3& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y + a.w * a.w);
}

}  // namespace

double crossRatioFromPoint(const Vector& a, const Vector& b, const Vector& c, const Vector& d)
{
    checkPoint(a);
    checkPoint(b);
    checkPoint(c);
    checkPoint(d);
    const double den = distance(c, d) * distance(a, b);
    // The bound applies to the product and is absolute: two distances of 1e-8 give 1e-16 and are
    // refused.
    if (den <= kEps) MATH_THROW("Invalid cross Ratio points ");
    return distance(b, c) / den * distance(a, d);
}

void pointFromCrossRatio(double x, const Vector& a, const Vector& b, const Vector& c, Vector& d)
{
    checkPoint(a);
    checkPoint(b);
    checkPoint(c);
    checkPoint(d);
    const H3 ha{a[0], a[1], 1.0}, hb{b[0], b[1], 1.0}, hc{c[0], c[1], 1.0};
    // For collinear points the norms are proportional to the distances AB and BC, with the same
    // factor, so k is the ratio AD / DC. With a, b, c at 0, 1, 3 on the x axis and x = 4, k = 4 *
    // 1 / 2 = 2 and d = (0 + 2 * 3) / 3 = 2.
    const double k = x * norm(cross(ha, hb)) / norm(cross(hc, hb));
    const H3 h{ha.x + k * hc.x, ha.y + k * hc.y, ha.w + k * hc.w};
    d[0] = h.x / h.w;
    d[1] = h.y / h.w;
    if (d.getSize() == 3) d[2] = 1.0;
}
