#include "targets/detection/DistToEllipseApproximation.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "targets/detection/SpotKitError.h"

namespace tgt {
namespace DistToEllipseApproximation {

namespace {

// Forward-mode derivative: a value with its partial derivatives with respect
// to (cx, cy, theta, a, b). Plain locals, no allocation.
struct D5 {
    double v;
    double d[5];
};

D5 cst(double v)
{
    return D5{v, {0.0, 0.0, 0.0, 0.0, 0.0}};
}
D5 var(double v, int i)
{
    D5 r = cst(v);
    r.d[i] = 1.0;
    return r;
}
D5 operator+(const D5& a, const D5& b)
{
    D5 r{a.v + b.v, {}};
    for (int i = 0; i < 5; ++i) r.d[i] = a.d[i] + b.d[i];
    return r;
}
D5 operator-(const D5& a, const D5& b)
{
    D5 r{a.v - b.v, {}};
    for (int i = 0; i < 5; ++i) r.d[i] = a.d[i] - b.d[i];
    return r;
}
D5 operator-(const D5& a)
{
    D5 r{-a.v, {}};
    for (int i = 0; i < 5; ++i) r.d[i] = -a.d[i];
    return r;
}
D5 operator*(const D5& a, const D5& b)
{
    D5 r{a.v * b.v, {}};
    for (int i = 0; i < 5; ++i) r.d[i] = a.d[i] * b.v + a.v * b.d[i];
    return r;
}
D5 operator*(double s, const D5& a)
{
    D5 r{s * a.v, {}};
    for (int i = 0; i < 5; ++i) r.d[i] = s * a.d[i];
    return r;
}
D5 operator/(const D5& a, const D5& b)
{
    const double q = a.v / b.v;
    D5 r{q, {}};
    for (int i = 0; i < 5; ++i) r.d[i] = (a.d[i] - q * b.d[i]) / b.v;
    return r;
}
D5 operator-(const D5& a, double s)
{
    D5 r = a;
    r.v -= s;
    return r;
}
D5 sqrt(const D5& a)
{
    const double s = std::sqrt(a.v);
    D5 r{s, {}};
    for (int i = 0; i < 5; ++i) r.d[i] = a.d[i] / (2.0 * s);
    return r;
}
D5 abs(const D5& a)
{
    return a.v < 0.0 ? -a : a;
}

void zero(double& d_cx, double& d_cy, double& d_theta, double& d_a, double& d_b)
{
    d_cx = d_cy = d_theta = d_a = d_b = 0.0;
}

}  // namespace

double bisectorLineToFoci(const double& x, const double& y, const double& cx, const double& cy,
                          const double& a, const double& b, const double& theta)
{
    const double dx = x - cx, dy = y - cy;
    if (a == b) return std::sqrt(dx * dx + dy * dy) - a;
    const double c = std::cos(theta), s = std::sin(theta);
    double A, B, U, V;
    if (a > b) {
        A = a;
        B = b;
        U = c * dx - s * dy;
        V = c * dy + s * dx;
    } else {
        A = b;
        B = a;
        U = c * dy + s * dx;
        V = s * dy - c * dx;
    }
    // The centre lies inside: minus the distance to the nearest vertex.
    if (U == 0.0 && V == 0.0) return -B;
    const double Q = U * U / (A * A) + V * V / (B * B) - 1.0;
    if (Q == 0.0) return 0.0;
    const double f = std::sqrt(A * A - B * B);
    const double Vp = V == 0.0 ? 1e-6 : V;
    const double r1 = std::sqrt((U + f) * (U + f) + Vp * Vp);
    const double r2 = std::sqrt((f - U) * (f - U) + Vp * Vp);
    // Sum of the unit vectors toward the two foci.
    const double wx = (f - U) / r2 - (f + U) / r1;
    const double wy = -Vp * (1.0 / r1 + 1.0 / r2);
    const double nw = std::sqrt(wx * wx + wy * wy);
    const double nx = wx / nw, ny = wy / nw;
    // (U, V) + t n on the ellipse: (alpha / 2) t^2 - beta t + gamma = 0.
    const double k = B * B / (A * A);
    const double alpha = 2.0 * (k * nx * nx + ny * ny);
    const double beta = -2.0 * (k * nx * U + ny * V);
    const double gamma = k * U * U + V * V - B * B;
    const double D = std::sqrt(beta * beta - 2.0 * alpha * gamma);
    double d = std::fmin(std::abs((D - beta) / alpha), std::abs((beta + D) / alpha));
    if (Q < 0.0) d = -d;
    return d;
}

double derivBisectorLineToFoci(const double& x, const double& y, const double& cx,
                               const double& cy, const double& a, const double& b,
                               const double& theta, double& d_cx, double& d_cy, double& d_theta,
                               double& d_a, double& d_b)
{
    const double pdx = x - cx, pdy = y - cy;
    if (a == b) {
        const double r = std::sqrt(pdx * pdx + pdy * pdy);
        // At the centre of a circle the distance has no direction: 0.
        d_cx = r > 0.0 ? -pdx / r : 0.0;
        d_cy = r > 0.0 ? -pdy / r : 0.0;
        d_theta = 0.0;
        d_a = -1.0;
        d_b = 0.0;
        return r - a;
    }
    const D5 dx = cst(x) - var(cx, 0), dy = cst(y) - var(cy, 1);
    const D5 ea = var(a, 3), eb = var(b, 4);
    D5 c = cst(std::cos(theta)), s = cst(std::sin(theta));
    c.d[2] = -s.v;  // d cos / d theta
    s.d[2] = c.v;
    D5 A, B, U, V;
    if (a > b) {
        A = ea;
        B = eb;
        U = c * dx - s * dy;
        V = c * dy + s * dx;
    } else {
        A = eb;
        B = ea;
        U = c * dy + s * dx;
        V = s * dy - c * dx;
    }
    if (U.v == 0.0 && V.v == 0.0) {
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        (a > b ? d_b : d_a) = -1.0;
        return -B.v;
    }
    const D5 Q = U * U / (A * A) + V * V / (B * B) - 1.0;
    if (Q.v == 0.0) {
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        return 0.0;
    }
    const D5 f = sqrt(A * A - B * B);
    D5 Vp = V;
    if (V.v == 0.0) Vp.v = 1e-6;  // the direction only; V's derivatives are kept
    const D5 r1 = sqrt((U + f) * (U + f) + Vp * Vp);
    const D5 r2 = sqrt((f - U) * (f - U) + Vp * Vp);
    const D5 one = cst(1.0);
    const D5 wx = (f - U) / r2 - (f + U) / r1;
    const D5 wy = -(Vp * (one / r1 + one / r2));
    const D5 nw = sqrt(wx * wx + wy * wy);
    const D5 nx = wx / nw, ny = wy / nw;
    const D5 k = B * B / (A * A);
    const D5 alpha = 2.0 * (k * nx * nx + ny * ny);
    const D5 beta = -2.0 * (k * nx * U + ny * V);
    const D5 gamma = k * U * U + V * V - B * B;
    const D5 disc = beta * beta - 2.0 * (alpha * gamma);
    if (!(disc.v > 0.0)) {
        LOG4CPLUS_WARN(g_spotKitLogger, "Nombre de racine incorrect : 2");
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        return 0.0;
    }
    const D5 D = sqrt(disc);
    const D5 t1 = abs((D - beta) / alpha), t2 = abs((beta + D) / alpha);
    D5 d = t2.v < t1.v ? t2 : t1;
    if (Q.v < 0.0) d = -d;
    d_cx = d.d[0];
    d_cy = d.d[1];
    d_theta = d.d[2];
    d_a = d.d[3];
    d_b = d.d[4];
    return d.v;
}

double algebric(const double& x, const double& y, const double& cx, const double& cy,
                const double& a, const double& b, const double& theta)
{
    const double dx = x - cx, dy = y - cy;
    const double c = std::cos(theta), s = std::sin(theta);
    const double U = c * dx - s * dy, V = s * dx + c * dy;
    return U * U / (a * a) + V * V / (b * b) - 1.0;
}

}  // namespace DistToEllipseApproximation
}  // namespace tgt
