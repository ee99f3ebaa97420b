#pragma once

#include "targets/detection/ImageWindowCostFun.h"

namespace tgt {

// Residuals of the tanh-edged elliptical target model over an analysis window
// of a Float image (pixel centres at integer column x, row y):
//   model = p0 + (p1 / 2) (1 - tanh(k (Q - 1))),
//   Q = (u^2 + v^2 - 2 rho u v) / (2 (1 - rho^2)), u = (x - p2) / p4,
//   v = (y - p3) / p5, rho = p6, k = p7;
// p = (background, amplitude, centre x, centre y, scale x, scale y, rho,
// sharpness); residual model - I, rows outer; analytic Jacobian.
class CFTanhModel : public ImageWindowCostFun {
public:
    CFTanhModel();
    ~CFTanhModel() override;

protected:
    void computeFunValue(const Vector& p) override;
    void computeAnaJacValue(const Vector& p) override;
};

}  // namespace tgt
