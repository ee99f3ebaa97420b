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
// The same two with c = cos theta and s = sin theta given, for callers that
// evaluate many points of one ellipse.
double bisectorLineToFoci(double x, double y, double cx, double cy, double a, double b, double c,
                          double s);
double derivBisectorLineToFoci(double x, double y, double cx, double cy, double a, double b,
                               double c, double s, double& d_cx, double& d_cy, double& d_theta,
                               double& d_a, double& d_b);
}  // namespace detail

}  // namespace DistToEllipseApproximation
}  // namespace tgt
