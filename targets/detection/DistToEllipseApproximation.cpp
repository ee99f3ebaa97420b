#include "targets/detection/DistToEllipseApproximation.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>

#include "targets/detection/SpotKitError.h"

namespace tgt {
namespace DistToEllipseApproximation {

namespace {

void zero(double& d_cx, double& d_cy, double& d_theta, double& d_a, double& d_b)
{
    d_cx = d_cy = d_theta = d_a = d_b = 0.0;
}

}  // namespace

detail::EllipseFrame::EllipseFrame(double a_, double b_, double c_, double s_)
    : a(a_), c(c_), s(s_), circle(a_ == b_), aMajor(a_ > b_)
{
    A = aMajor ? a_ : b_;
    B = aMajor ? b_ : a_;
    AA = A * A;
    BB = B * B;
    if (circle) {
        f = k = Af = Bf = kA = kB = 0.0;
        return;
    }
    f = std::sqrt(AA - BB);
    k = BB / AA;
    Af = A / f;
    Bf = B / f;
    kA = 2.0 * k / A;
    kB = 2.0 * k / B;
}

namespace {

using detail::Crossing;
using detail::EllipseFrame;

// The construction of bisectorLineToFoci from step 5 on, Q given.
void construct(const EllipseFrame& e, double U, double V, double Q, Crossing& c)
{
    const double f = e.f;
    const double Vp = V == 0.0 ? 1e-6 : V;
    c.Q = Q;
    c.r1 = std::sqrt((U + f) * (U + f) + Vp * Vp);
    c.r2 = std::sqrt((f - U) * (f - U) + Vp * Vp);
    // Sum of the unit vectors toward the two foci.
    const double wx = (f - U) / c.r2 - (f + U) / c.r1;
    const double wy = -Vp * (1.0 / c.r1 + 1.0 / c.r2);
    c.nw = std::sqrt(wx * wx + wy * wy);
    c.nx = wx / c.nw;
    c.ny = wy / c.nw;
    // (U, V) + t n on the ellipse: (alpha / 2) t^2 - beta t + gamma = 0.
    const double k = e.k;
    const double alpha = 2.0 * (k * c.nx * c.nx + c.ny * c.ny);
    const double beta = -2.0 * (k * c.nx * U + c.ny * V);
    const double gamma = k * U * U + V * V - e.BB;
    const double disc = beta * beta - 2.0 * alpha * gamma;
    c.D = std::sqrt(disc);
    c.tPlus = (beta + c.D) / alpha;
    c.tMinus = (beta - c.D) / alpha;
}

}  // namespace

double detail::distance(const EllipseFrame& e, double dx, double dy, double U, double V,
                        Crossing& crossing, bool& general)
{
    general = false;
    if (e.circle) return std::sqrt(dx * dx + dy * dy) - e.a;
    // The centre lies inside: minus the distance to the nearest vertex.
    if (U == 0.0 && V == 0.0) return -e.B;
    const double Q = U * U / e.AA + V * V / e.BB - 1.0;
    if (Q == 0.0) return 0.0;
    construct(e, U, V, Q, crossing);
    general = true;
    // The nearer crossing, in either direction ((D - beta) / alpha = -tMinus):
    // fmin(|tMinus|, |tPlus|), written out so that it is inlined.
    const double dm = std::abs(crossing.tMinus), dp = std::abs(crossing.tPlus);
    const double d = dp < dm || std::isnan(dm) ? dp : dm;
    return Q < 0.0 ? -d : d;
}

double detail::distance(const EllipseFrame& e, double dx, double dy, double U, double V)
{
    Crossing crossing;
    bool general;
    return distance(e, dx, dy, U, V, crossing, general);
}

double detail::distanceDerivatives(const EllipseFrame& e, double dx, double dy, double U,
                                   double V, double& d_cx, double& d_cy, double& d_theta,
                                   double& d_a, double& d_b)
{
    if (e.circle) {
        const double r = std::sqrt(dx * dx + dy * dy);
        // At the centre of a circle the distance has no direction: 0.
        d_cx = r > 0.0 ? -dx / r : 0.0;
        d_cy = r > 0.0 ? -dy / r : 0.0;
        d_theta = 0.0;
        d_a = -1.0;
        d_b = 0.0;
        return r - e.a;
    }
    if (U == 0.0 && V == 0.0) {
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        (e.aMajor ? d_b : d_a) = -1.0;
        return -e.B;
    }
    const double Q = U * U / e.AA + V * V / e.BB - 1.0;
    if (Q == 0.0) {
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        return 0.0;
    }
    Crossing crossing;
    construct(e, U, V, Q, crossing);
    if (!crossing.crosses()) {
        LOG4CPLUS_WARN(g_spotKitLogger, "Nombre de racine incorrect : 2");
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        return 0.0;
    }
    return crossingDerivatives(e, U, V, crossing, d_cx, d_cy, d_theta, d_a, d_b);
}

double detail::crossingDerivatives(const EllipseFrame& e, double U, double V, const Crossing& cr,
                                   double& d_cx, double& d_cy, double& d_theta, double& d_a,
                                   double& d_b)
{
    // The nearer crossing, and G's slope along the line there, with
    // G(X) = kappa X_u^2 + X_v^2 - B^2.
    const bool plus = std::abs(cr.tPlus) < std::abs(cr.tMinus);
    const double t = plus ? cr.tPlus : cr.tMinus;
    const double slope = plus ? cr.D : -cr.D;
    const double nx = cr.nx, ny = cr.ny, k = e.k, f = e.f;
    const double Xu = U + t * nx, Xv = V + t * ny;
    const double gu = 2.0 * k * Xu, gv = 2.0 * Xv;
    const double Vp = V == 0.0 ? 1e-6 : V;  // the direction only; dVp = dV
    const double e1x = -f - U, e2x = f - U, ey = -Vp;  // P toward the foci

    // Implicit differentiation of G(P + t n) = 0 (the stepwise form):
    //   dt = -(g . (dP + t dn) + dkappa Xu^2 - 2 B dB) / slope,  g = grad G.
    // dn is linear in the changes de1, de2 of the vectors toward the foci:
    //   g . dn = q1 . de1 + q2 . de2,  h = (g - (g . n) n) / |w|,
    //   qi = (h - (h . ui) ui) / ri  (ui the unit vectors toward the foci),
    // so every derivative is a dot product with q1 and q2.
    const double ir1 = 1.0 / cr.r1, ir2 = 1.0 / cr.r2, inw = 1.0 / cr.nw, is = -1.0 / slope;
    const double u1x = e1x * ir1, u1y = ey * ir1, u2x = e2x * ir2, u2y = ey * ir2;
    const double gn = gu * nx + gv * ny;
    const double hx = (gu - gn * nx) * inw, hy = (gv - gn * ny) * inw;
    const double h1 = hx * u1x + hy * u1y, h2 = hx * u2x + hy * u2y;
    const double q1x = (hx - h1 * u1x) * ir1, q1y = (hy - h1 * u1y) * ir1;
    const double q2x = (hx - h2 * u2x) * ir2, q2y = (hy - h2 * u2y) * ir2;
    // Position parameters: P moves by (dU, dV), both focal vectors by -(dU, dV).
    const double Gx = (gu - t * (q1x + q2x)) * is, Gy = (gv - t * (q1y + q2y)) * is;
    // Shape parameters: the foci move by -+df, df = (A dA - B dB) / f, and
    // dkappa = 2 kappa (dB / B - dA / A).
    const double sq = t * (q2x - q1x), Xu2 = Xu * Xu;
    const double dtA = (sq * e.Af - e.kA * Xu2) * is;
    const double dtB = (e.kB * Xu2 - sq * e.Bf - 2.0 * e.B) * is;
    const double c = e.c, s = e.s;
    // dU, dV for cx, cy (the rotation of -(1, 0), -(0, 1)) and theta.
    double dtcx, dtcy;
    if (e.aMajor) {
        dtcx = -Gx * c - Gy * s;
        dtcy = Gx * s - Gy * c;
    } else {
        dtcx = -Gx * s + Gy * c;
        dtcy = -Gx * c - Gy * s;
    }
    const double dtth = -Gx * V + Gy * U;
    // d = |t|, negative inside.
    const double sign = (t < 0.0 ? -1.0 : 1.0) * (cr.Q < 0.0 ? -1.0 : 1.0);
    d_cx = sign * dtcx;
    d_cy = sign * dtcy;
    d_theta = sign * dtth;
    d_a = sign * (e.aMajor ? dtA : dtB);
    d_b = sign * (e.aMajor ? dtB : dtA);
    const double d = std::abs(t);
    return cr.Q < 0.0 ? -d : d;
}

double detail::bisectorLineToFoci(double x, double y, double cx, double cy, double a, double b,
                                  double c, double s)
{
    const EllipseFrame e(a, b, c, s);
    const double dx = x - cx, dy = y - cy;
    double U, V;
    toAxes(e, dx, dy, U, V);
    return distance(e, dx, dy, U, V);
}

double detail::derivBisectorLineToFoci(double x, double y, double cx, double cy, double a,
                                       double b, double c, double s, double& d_cx,
                                       double& d_cy, double& d_theta, double& d_a, double& d_b)
{
    const EllipseFrame e(a, b, c, s);
    const double dx = x - cx, dy = y - cy;
    double U, V;
    toAxes(e, dx, dy, U, V);
    return distanceDerivatives(e, dx, dy, U, V, d_cx, d_cy, d_theta, d_a, d_b);
}

double detail::derivBisectorLineToFociStepwise(double x, double y, double cx, double cy, double a,
                                               double b, double cosTheta, double sinTheta,
                                               double& d_cx, double& d_cy, double& d_theta,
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
    // The construction of bisectorLineToFoci, then the derivatives of the
    // crossing t by implicit differentiation of G(P + t n) = 0 with
    // G(X) = kappa X_u^2 + X_v^2 - B^2:
    //   dt = -(grad G . (dP + t dn) + dkappa X_u^2 - 2 B dB) / (grad G . n),
    // where grad G . n = alpha t - beta = +-D, dP comes from the rotation and
    // dn from the two unit vectors toward the foci (their derivatives through
    // P for cx, cy, theta, through the focal distance f for a and b).
    const double c = cosTheta, s = sinTheta;
    const bool aMajor = a > b;
    const double A = aMajor ? a : b, B = aMajor ? b : a;
    const double U = aMajor ? c * pdx - s * pdy : c * pdy + s * pdx;
    const double V = aMajor ? c * pdy + s * pdx : s * pdy - c * pdx;
    if (U == 0.0 && V == 0.0) {
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        (aMajor ? d_b : d_a) = -1.0;
        return -B;
    }
    const double Q = U * U / (A * A) + V * V / (B * B) - 1.0;
    if (Q == 0.0) {
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        return 0.0;
    }
    const double f = std::sqrt(A * A - B * B);
    const double Vp = V == 0.0 ? 1e-6 : V;  // the direction only; dVp = dV
    const double e1x = -f - U, e2x = f - U, ey = -Vp;  // P toward the foci
    const double r1 = std::sqrt(e1x * e1x + ey * ey), r2 = std::sqrt(e2x * e2x + ey * ey);
    const double u1x = e1x / r1, u1y = ey / r1, u2x = e2x / r2, u2y = ey / r2;
    // w = u1 + u2, written as bisectorLineToFoci writes it (the same value).
    const double wx = (f - U) / r2 - (f + U) / r1;
    const double wy = -Vp * (1.0 / r1 + 1.0 / r2);
    const double nw = std::sqrt(wx * wx + wy * wy);
    const double nx = wx / nw, ny = wy / nw;
    const double k = B * B / (A * A);
    const double alpha = 2.0 * (k * nx * nx + ny * ny);
    const double beta = -2.0 * (k * nx * U + ny * V);
    const double gamma = k * U * U + V * V - B * B;
    const double disc = beta * beta - 2.0 * alpha * gamma;
    if (!(disc > 0.0)) {
        LOG4CPLUS_WARN(g_spotKitLogger, "Nombre de racine incorrect : 2");
        zero(d_cx, d_cy, d_theta, d_a, d_b);
        return 0.0;
    }
    const double D = std::sqrt(disc);
    // The nearer crossing, and G's slope along the line there.
    const double tPlus = (beta + D) / alpha, tMinus = (beta - D) / alpha;
    const bool plus = std::abs(tPlus) < std::abs(tMinus);
    const double t = plus ? tPlus : tMinus;
    const double slope = plus ? D : -D;
    const double Xu = U + t * nx, Xv = V + t * ny;
    const double gu = 2.0 * k * Xu, gv = 2.0 * Xv;

    // dn for a change (de1, de2) of the vectors toward the foci.
    auto dDirection = [&](double de1x, double de1y, double de2x, double de2y, double& dnx,
                          double& dny) {
        const double p1 = u1x * de1x + u1y * de1y, p2 = u2x * de2x + u2y * de2y;
        const double dwx = (de1x - u1x * p1) / r1 + (de2x - u2x * p2) / r2;
        const double dwy = (de1y - u1y * p1) / r1 + (de2y - u2y * p2) / r2;
        const double pn = nx * dwx + ny * dwy;
        dnx = (dwx - nx * pn) / nw;
        dny = (dwy - ny * pn) / nw;
    };
    // Position parameters: P moves by (dU, dV), both focal vectors by -(dU, dV).
    auto dPosition = [&](double dU, double dV) {
        double dnx, dny;
        dDirection(-dU, -dV, -dU, -dV, dnx, dny);
        return -(gu * (dU + t * dnx) + gv * (dV + t * dny)) / slope;
    };
    // Shape parameters: the foci move by -+df, B and kappa change.
    auto dShape = [&](double dA, double dB) {
        const double df = (A * dA - B * dB) / f;
        const double dk = 2.0 * k * (dB / B - dA / A);
        double dnx, dny;
        dDirection(-df, 0.0, df, 0.0, dnx, dny);
        return -(gu * t * dnx + gv * t * dny + dk * Xu * Xu - 2.0 * B * dB) / slope;
    };
    // dU, dV for cx, cy (the rotation of -(1, 0), -(0, 1)) and theta.
    double dt[5];
    if (aMajor) {
        dt[0] = dPosition(-c, -s);
        dt[1] = dPosition(s, -c);
    } else {
        dt[0] = dPosition(-s, c);
        dt[1] = dPosition(-c, -s);
    }
    dt[2] = dPosition(-V, U);
    dt[3] = aMajor ? dShape(1.0, 0.0) : dShape(0.0, 1.0);
    dt[4] = aMajor ? dShape(0.0, 1.0) : dShape(1.0, 0.0);
    // d = |t|, negative inside.
    const double sign = (t < 0.0 ? -1.0 : 1.0) * (Q < 0.0 ? -1.0 : 1.0);
    d_cx = sign * dt[0];
    d_cy = sign * dt[1];
    d_theta = sign * dt[2];
    d_a = sign * dt[3];
    d_b = sign * dt[4];
    const double d = std::abs(t);
    return Q < 0.0 ? -d : d;
}

double bisectorLineToFoci(const double& x, const double& y, const double& cx, const double& cy,
                          const double& a, const double& b, const double& theta)
{
    return detail::bisectorLineToFoci(x, y, cx, cy, a, b, std::cos(theta), std::sin(theta));
}

double derivBisectorLineToFoci(const double& x, const double& y, const double& cx,
                               const double& cy, const double& a, const double& b,
                               const double& theta, double& d_cx, double& d_cy, double& d_theta,
                               double& d_a, double& d_b)
{
    return detail::derivBisectorLineToFoci(x, y, cx, cy, a, b, std::cos(theta), std::sin(theta),
                                           d_cx, d_cy, d_theta, d_a, d_b);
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
