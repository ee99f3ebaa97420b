#pragma once

#include "library/processing/math/CostFun.h"

class IImage;

namespace tgt {

// Residuals of the tanh-edged elliptical target model over an analysis window
// of a Float image (pixel centres at integer column x, row y):
//   model = p0 + (p1 / 2) (1 - tanh(k (Q - 1))),
//   Q = (u^2 + v^2 - 2 rho u v) / (2 (1 - rho^2)), u = (x - p2) / p4,
//   v = (y - p3) / p5, rho = p6, k = p7;
// p = (background, amplitude, centre x, centre y, scale x, scale y, rho,
// sharpness); residual model - I, rows outer; analytic Jacobian.
class CFTanhModel : public CostFun {
public:
    CFTanhModel();
    ~CFTanhModel() override;

    void setImage(IImage* image);
    void setAnalysisWindows(int x0, int y0, int x1, int y1);

protected:
    void computeFunValue(const Vector& p) override;
    void computeAnaJacValue(const Vector& p) override;

private:
    void checkEvaluation(const Vector& p) const;

    IImage* _image = nullptr;
    int _x0 = -1, _y0 = -1, _x1 = -1, _y1 = -1;
};

}  // namespace tgt
