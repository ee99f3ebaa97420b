#pragma once

#include "library/processing/math/CostFun.h"

class IImage;

namespace tgt {

// Residuals of the tanh-of-distance elliptical target model over an analysis
// window of a Float image (pixel centres at integer column x, row y):
//   model = p0 + (p1 / 2) (1 - tanh(p2 d)),
// d the approximate signed distance of (x, y) to the ellipse of centre
// (p3, p4), angle p5 (radians) and semi-axes p6, p7 (negative inside);
// p = (background, amplitude, sharpness, centre x, centre y, angle, a, b).
// Non-positive semi-axes give every residual 10000. Analytic Jacobian.
class CFTanhEllispeModel : public CostFun {
public:
    CFTanhEllispeModel();
    ~CFTanhEllispeModel() override;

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
