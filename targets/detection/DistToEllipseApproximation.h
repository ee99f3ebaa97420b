#pragma once

namespace tgt {
namespace DistToEllipseApproximation {

// Signed distance from the point (x, y) to the ellipse of centre (cx, cy),
// semi-axes a and b and angle theta (radians, direction of the semi-axis a),
// measured along the bisector of the angle the point makes with the two foci
// (the normal of the confocal ellipse through the point): positive outside,
// negative inside, 0 on the ellipse. Exact on the ellipse, for circles, and on
// the axes outside the ellipse; close to the orthogonal distance elsewhere.
// At the centre of an ellipse it is minus the minor semi-axis.
double bisectorLineToFoci(const double& x, const double& y, const double& cx, const double& cy,
                          const double& a, const double& b, const double& theta);

// The same distance and its partial derivatives with respect to cx, cy,
// theta, a and b. Where the construction has no derivative (a point on the
// ellipse, no crossing of the line with the ellipse) the derivatives are 0;
// at a circle's centre those with respect to the centre are 0.
double derivBisectorLineToFoci(const double& x, const double& y, const double& cx,
                               const double& cy, const double& a, const double& b,
                               const double& theta, double& d_cx, double& d_cy, double& d_theta,
                               double& d_a, double& d_b);

// U^2 / a^2 + V^2 / b^2 - 1 with U, V the point's coordinates along a and b.
double algebric(const double& x, const double& y, const double& cx, const double& cy,
                const double& a, const double& b, const double& theta);

namespace detail {
// The part of the construction that depends on the ellipse only, shared by
// every point of one ellipse; c = cos theta, s = sin theta.
struct EllipseFrame {
    EllipseFrame(double a, double b, double c, double s);

    double a, c, s;
    bool circle;  // a == b
    bool aMajor;  // a > b: U along a; otherwise along b
    double A, B;  // major and minor semi-axes
    double AA, BB, f, k;  // A^2, B^2, focal distance sqrt(A^2 - B^2), B^2 / A^2
    // For the derivatives: A / f, B / f, 2 k / A, 2 k / B.
    double Af, Bf, kA, kB;
};

// The point's coordinates along the major (U) and the minor (V) axis, from
// its offset (dx, dy) from the centre.
inline void toAxes(const EllipseFrame& e, double dx, double dy, double& U, double& V)
{
    if (e.aMajor) {
        U = e.c * dx - e.s * dy;
        V = e.c * dy + e.s * dx;
    } else {
        U = e.c * dy + e.s * dx;
        V = e.s * dy - e.c * dx;
    }
}

// The construction at a point off the centre and off the ellipse: the line
// through it along the bisector direction n and its crossings with the
// ellipse at the parameters t = (beta -+ D) / alpha.
struct Crossing {
    double Q;             // U^2 / A^2 + V^2 / B^2 - 1, negative inside
    double r1, r2;        // distances to the foci (-f, 0) and (f, 0)
    double nx, ny, nw;    // the unit direction and the length of the sum w
    double D;             // sqrt(beta^2 - 2 alpha gamma), NaN without a crossing
    double tPlus, tMinus;  // (beta + D) / alpha, (beta - D) / alpha
    // Where the line crosses the ellipse (the derivatives follow from it).
    bool crosses() const { return D > 0.0; }
};

// The distance of the point of offset (dx, dy) and axis coordinates (U, V).
// With `crossing` given, true when the point is in the general case (not a
// circle, its centre or the ellipse itself) and *crossing holds its
// construction.
double distance(const EllipseFrame& e, double dx, double dy, double U, double V);
double distance(const EllipseFrame& e, double dx, double dy, double U, double V,
                Crossing& crossing, bool& general);
// The same distance and its derivatives with respect to cx, cy, theta, a, b.
double distanceDerivatives(const EllipseFrame& e, double dx, double dy, double U, double V,
                           double& d_cx, double& d_cy, double& d_theta, double& d_a,
                           double& d_b);
// The same at a point of the general case from its construction, which
// crosses the ellipse.
double crossingDerivatives(const EllipseFrame& e, double U, double V, const Crossing& crossing,
                           double& d_cx, double& d_cy, double& d_theta, double& d_a,
                           double& d_b);

// The two public functions with c = cos theta and s = sin theta given.
double bisectorLineToFoci(double x, double y, double cx, double cy, double a, double b, double c,
                          double s);
double derivBisectorLineToFoci(double x, double y, double cx, double cy, double a, double b,
                               double c, double s, double& d_cx, double& d_cy, double& d_theta,
                               double& d_a, double& d_b);
// The derivatives differentiated step by step through the construction (the
// plain form that distanceDerivatives reduces to a few products); kept to
// test the reduced form against.
double derivBisectorLineToFociStepwise(double x, double y, double cx, double cy, double a,
                                       double b, double c, double s, double& d_cx, double& d_cy,
                                       double& d_theta, double& d_a, double& d_b);
}  // namespace detail

}  // namespace DistToEllipseApproximation
}  // namespace tgt
