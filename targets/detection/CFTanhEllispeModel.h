#pragma once

#include <vector>

#include "targets/detection/DistToEllipseApproximation.h"
#include "targets/detection/ImageWindowCostFun.h"
#include "targets/detection/ResidualMemo.h"

namespace tgt {

// Residuals of the tanh-of-distance elliptical target model over an analysis
// window of a Float image (pixel centres at integer column x, row y):
//   model = p0 + (p1 / 2) (1 - tanh(p2 d)),
// d the approximate signed distance of (x, y) to the ellipse of centre
// (p3, p4), angle p5 (radians) and semi-axes p6, p7 (negative inside);
// p = (background, amplitude, sharpness, centre x, centre y, angle, a, b).
// Non-positive semi-axes give every residual 10000. Analytic Jacobian.
class CFTanhEllispeModel : public ImageWindowCostFun {
public:
    CFTanhEllispeModel();
    ~CFTanhEllispeModel() override;

protected:
    void computeFunValue(const Vector& p) override;
    void computeAnaJacValue(const Vector& p) override;
    void imageChanged() override;
    void windowChanged(unsigned int m, std::size_t w) override;

private:
    // Per column of the window at p: x - p3, cos(p5) (x - p3), sin(p5) (x - p3).
    void columnOffsets(const Vector& p, double c, double s);

    // Of every residual at the parameters of the last residual evaluation
    // (valid while _memo.sameParams and the semi-axes were positive), which
    // the Jacobian at the same parameters reuses: d, tanh(p2 d), and the
    // construction of d where it has one.
    struct Point {
        double d, t;
        bool general;
        DistToEllipseApproximation::detail::Crossing crossing;
    };
    std::vector<Point> _points;
    bool _pointsValid = false;
    detail::ResidualMemo _memo;
    std::vector<double> _dx, _cdx, _sdx;  // per column, scratch of one evaluation
};

}  // namespace tgt
