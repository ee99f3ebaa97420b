#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <cmath>
#include <random>

#include "targets/detection/DistToEllipseApproximation.h"
#include "testing/TestSupport.h"

using namespace tgt::DistToEllipseApproximation;

namespace {

struct Ellipse {
    double cx, cy, a, b, theta;
};

// Signed orthogonal distance by brute force: the nearest of 4096 points of
// the ellipse, refined by a golden-section search on the parameter.
double orthogonal(double x, double y, const Ellipse& e)
{
    const double c = std::cos(e.theta), s = std::sin(e.theta);
    const double dx = x - e.cx, dy = y - e.cy;
    const double U = c * dx - s * dy, V = s * dx + c * dy;
    auto dist2 = [&](double t) {
        const double ex = e.a * std::cos(t) - U, ey = e.b * std::sin(t) - V;
        return ex * ex + ey * ey;
    };
    const int n = 4096;
    double best = 0.0, bestD = 1e300;
    for (int i = 0; i < n; ++i) {
        const double t = 2 * M_PI * i / n, d = dist2(t);
        if (d < bestD) {
            bestD = d;
            best = t;
        }
    }
    double lo = best - 2 * M_PI / n, hi = best + 2 * M_PI / n;
    for (int k = 0; k < 200; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        (dist2(m1) < dist2(m2) ? hi : lo) = dist2(m1) < dist2(m2) ? m2 : m1;
    }
    const double d = std::sqrt(dist2(0.5 * (lo + hi)));
    return U * U / (e.a * e.a) + V * V / (e.b * e.b) < 1.0 ? -d : d;
}

// The image point at ellipse parameter t moved by `offset` along the normal.
void alongNormal(const Ellipse& e, double t, double offset, double& x, double& y)
{
    double nx = e.b * std::cos(t), ny = e.a * std::sin(t);
    const double l = std::hypot(nx, ny);
    const double U = e.a * std::cos(t) + offset * nx / l, V = e.b * std::sin(t) + offset * ny / l;
    const double c = std::cos(e.theta), s = std::sin(e.theta);
    x = e.cx + c * U + s * V;
    y = e.cy - s * U + c * V;
}

double dist(double x, double y, const Ellipse& e)
{
    return bisectorLineToFoci(x, y, e.cx, e.cy, e.a, e.b, e.theta);
}

}  // namespace

TEST(DistToEllipse, KnownDistances)
{
    const struct {
        double x, y;
        Ellipse e;
        double d;
    } cases[] = {
        {5, 0, {0, 0, 3, 3, 0}, 2.0},
        {6, 0, {0, 0, 4, 2, 0}, 2.0},
        {0, 3, {0, 0, 4, 2, 0}, 1.0},
        {0, 1, {0, 0, 4, 2, 0}, -1.0},
        {4, 0, {0, 0, 4, 2, 0}, 0.0},
        {0, 6, {0, 0, 2, 4, 0}, 2.0},
        {1, 0, {0, 0, 4, 2, 0}, -std::sqrt(3.75)},  // between the foci
        {0.5, 0, {0, 0, 4, 2, 0.3}, -1.8373},
    };
    for (const auto& c : cases) {
        // The last two go through the direction V' = 1e-6 or are rounded.
        EXPECT_NEAR(dist(c.x, c.y, c.e), c.d, c.x == 1 ? 1e-6 : c.e.theta != 0 ? 1e-4 : 1e-9)
            << c.x << " " << c.y;
        double d1, d2, d3, d4, d5;
        EXPECT_EQ(derivBisectorLineToFoci(c.x, c.y, c.e.cx, c.e.cy, c.e.a, c.e.b, c.e.theta, d1, d2,
                                          d3, d4, d5),
                  dist(c.x, c.y, c.e));
    }
    EXPECT_DOUBLE_EQ(algebric(6, 0, 0, 0, 4, 2, 0), 1.25);
}

TEST(DistToEllipse, EqualsTheOrthogonalDistanceOnAxesAndCircles)
{
    const Ellipse circle{3, -2, 5, 5, 0.7};
    const Ellipse ellipse{10, 5, 6, 4, 0.4};
    std::mt19937 engine(4);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), offset(-4.9, 6.0);
    for (int i = 0; i < 200; ++i) {
        double x, y;
        alongNormal(circle, angle(engine), offset(engine), x, y);
        EXPECT_NEAR(dist(x, y, circle), orthogonal(x, y, circle), 1e-9);
    }
    // The axes: outside on both, inside along the minor one and along the
    // major one beyond the foci.
    for (double t : {0.0, M_PI / 2, M_PI, 3 * M_PI / 2})
        for (double off : {0.1, 1.0, 3.0, -0.5, -1.2, -2.0})
            if (std::abs(std::sin(t)) > 0.5 || off > -1.2) {
                double x, y;
                alongNormal(ellipse, t, off, x, y);
                EXPECT_NEAR(dist(x, y, ellipse), orthogonal(x, y, ellipse), 1e-6) << t << " " << off;
            }
}

TEST(DistToEllipse, CloseToTheOrthogonalDistanceElsewhere)
{
    // Outside up to 4 pixels away, and inside up to a fifth of the smallest
    // radius of curvature (b^2 / a at the major vertex) from the edge, where
    // the tanh model's edge lives. (Deeper inside, towards the major axis
    // between the evolute's cusp and the focus, the bisector line misses the
    // nearest point by far: up to 70 % at half the minor semi-axis.)
    std::mt19937 engine(8);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), outside(0.05, 4.0), inside(-1.0, -0.05);
    for (const Ellipse& e : {Ellipse{10, 5, 6, 4, 0.4}, Ellipse{0, 0, 4, 2, -1.1}, Ellipse{2, 3, 3, 7, 2.0}})
        for (int i = 0; i < 400; ++i) {
            const double minor = std::min(e.a, e.b), major = std::max(e.a, e.b);
            double x, y;
            alongNormal(e, angle(engine),
                        i % 2 ? outside(engine) : inside(engine) * 0.2 * minor * minor / major, x, y);
            const double o = orthogonal(x, y, e);
            EXPECT_NEAR(dist(x, y, e), o, 0.05 * std::abs(o)) << x << " " << y;
        }
}

TEST(DistToEllipse, DerivativesMatchCentralDifferences)
{
    std::mt19937 engine(2);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), offset(-1.5, 3.0);
    const double h = 1e-6;
    for (const Ellipse& e : {Ellipse{10, 5, 6, 4, 0.4}, Ellipse{0, 0, 4, 2, 0.3}, Ellipse{2, 3, 3, 7, 2.0}})
        for (int i = 0; i < 60; ++i) {
            double x, y;
            alongNormal(e, angle(engine), offset(engine), x, y);
            double d[5];
            const double v = derivBisectorLineToFoci(x, y, e.cx, e.cy, e.a, e.b, e.theta, d[0], d[1],
                                                     d[2], d[3], d[4]);
            EXPECT_DOUBLE_EQ(v, dist(x, y, e));
            for (int k = 0; k < 5; ++k) {
                double p[5] = {e.cx, e.cy, e.theta, e.a, e.b}, m[5] = {e.cx, e.cy, e.theta, e.a, e.b};
                p[k] += h;
                m[k] -= h;
                const double num = (bisectorLineToFoci(x, y, p[0], p[1], p[3], p[4], p[2]) -
                                    bisectorLineToFoci(x, y, m[0], m[1], m[3], m[4], m[2])) /
                                   (2 * h);
                EXPECT_NEAR(d[k], num, 1e-6) << "parameter " << k << " at " << x << " " << y;
            }
        }
    // The point (0.5, 0) of the Part's example, off both axes of the rotated ellipse.
    double d[5];
    derivBisectorLineToFoci(0.5, 0, 0, 0, 4, 2, 0.3, d[0], d[1], d[2], d[3], d[4]);
    const double base[5] = {0, 0, 0.3, 4, 2};
    for (int k = 0; k < 5; ++k) {
        double p[5], m[5];
        std::copy(base, base + 5, p);
        std::copy(base, base + 5, m);
        p[k] += h;
        m[k] -= h;
        EXPECT_NEAR(d[k],
                    (bisectorLineToFoci(0.5, 0, p[0], p[1], p[3], p[4], p[2]) -
                     bisectorLineToFoci(0.5, 0, m[0], m[1], m[3], m[4], m[2])) / (2 * h),
                    1e-8);
    }
}

TEST(DistToEllipse, ReducedDerivativesEqualTheStepwiseOnes)
{
    // Points on both sides of ellipses with either axis the major one, on
    // their axes and off them: the same distance bit for bit, the same
    // derivatives to rounding. Between the foci on the major axis the
    // direction comes from V' = 1e-6, which magnifies rounding a millionfold.
    std::mt19937 engine(4);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI), offset(-1.9, 4.0);
    for (const Ellipse& e : {Ellipse{10, 5, 6, 4, 0.4}, Ellipse{0, 0, 4, 2, 0.0}, Ellipse{2, 3, 3, 7, 2.0},
                             Ellipse{-1, 2, 2.5, 2.4, -1.2}})
        for (int i = 0; i < 200; ++i) {
            double x, y;
            if (i < 4) {
                x = e.cx + (i % 2 ? 0.0 : (i < 2 ? 1.0 : -7.0));
                y = e.cy + (i % 2 ? (i < 2 ? 1.0 : -7.0) : 0.0);
            } else {
                alongNormal(e, angle(engine), offset(engine), x, y);
            }
            const double c = std::cos(e.theta), s = std::sin(e.theta);
            double fast[5], plain[5];
            const double v = derivBisectorLineToFoci(x, y, e.cx, e.cy, e.a, e.b, e.theta, fast[0], fast[1],
                                                     fast[2], fast[3], fast[4]);
            const double w = detail::derivBisectorLineToFociStepwise(x, y, e.cx, e.cy, e.a, e.b, c, s,
                                                                     plain[0], plain[1], plain[2],
                                                                     plain[3], plain[4]);
            EXPECT_EQ(v, w) << x << " " << y;
            EXPECT_EQ(v, dist(x, y, e)) << x << " " << y;
            const double tol = i == 0 ? 1e-9 : 1e-12;
            for (int k = 0; k < 5; ++k)
                EXPECT_NEAR(fast[k], plain[k], tol * (1.0 + std::abs(plain[k])))
                    << "parameter " << k << " at " << x << " " << y;
        }
}

TEST(DistToEllipse, EarlyCasesAndTheirDerivatives)
{
    const struct {
        double x, y, a, b;
        double d, dcx, dcy, dth, da, db;
    } cases[] = {
        {5, 0, 3, 3, 2, -1, 0, 0, -1, 0},        // circle
        {0, 0, 3, 3, -3, 0, 0, 0, -1, 0},        // circle centre: no 0 / 0
        {0, 0, 4, 2, -2, 0, 0, 0, 0, -1},        // ellipse centre: -b inside
        {0, 0, 2, 4, -2, 0, 0, 0, -1, 0},        // ... with a the minor axis
        {4, 0, 4, 2, 0, 0, 0, 0, 0, 0},          // on the ellipse
        {0, 3, 4, 2, 1, 0, -1, 0, 0, -1},        // minor axis, outside
    };
    for (const auto& c : cases) {
        double d[5];
        const double v = derivBisectorLineToFoci(c.x, c.y, 0, 0, c.a, c.b, 0, d[0], d[1], d[2], d[3], d[4]);
        EXPECT_NEAR(v, c.d, 1e-12);
        EXPECT_EQ(dist(c.x, c.y, {0, 0, c.a, c.b, 0}), v);
        const double expected[5] = {c.dcx, c.dcy, c.dth, c.da, c.db};
        for (int k = 0; k < 5; ++k) EXPECT_NEAR(d[k], expected[k], 1e-9) << c.x << " " << c.y << " " << k;
    }
    // The major axis outside: the direction uses V' = 1e-6.
    double d[5];
    EXPECT_NEAR(derivBisectorLineToFoci(6, 0, 0, 0, 4, 2, 0, d[0], d[1], d[2], d[3], d[4]), 2.0, 1e-12);
    EXPECT_NEAR(d[0], -1.0, 1e-6);
    EXPECT_NEAR(d[3], -1.0, 1e-6);
}
