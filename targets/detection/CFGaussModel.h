#pragma once

#include <vector>

#include "targets/detection/ImageWindowCostFun.h"
#include "targets/detection/ResidualMemo.h"

namespace tgt {

// Residuals of the 2D Gaussian spot model over an analysis window of a Float
// image (pixel centres at integer column x, row y):
//   G(x, y) = p0 + p1 exp(-Q / (2 (1 - rho^2))),
//   Q = dx^2 - 2 rho dx dy + dy^2, dx = (x - p2) / p4, dy = (y - p3) / p5,
// p = (background, amplitude, centre x, centre y, sigma x, sigma y, rho);
// residual G - I, rows outer, columns inner; analytic Jacobian.
class CFGaussModel : public ImageWindowCostFun {
public:
    CFGaussModel();
    ~CFGaussModel() override;

protected:
    void computeFunValue(const Vector& p) override;
    void computeAnaJacValue(const Vector& p) override;
    bool computeNormalEquations(const Vector& p, const double* f, double* A, int lda,
                                double* g) override;
    void imageChanged() override;
    void windowChanged(unsigned int m, std::size_t w) override;

private:
    // dx = (x - p2) / p4 of every column of the window at p.
    void columnOffsets(const Vector& p);

    // exp(k Q) of every residual at the parameters of the last residual
    // evaluation, which the Jacobian at the same parameters reuses (valid
    // while _memo.sameParams).
    std::vector<double> _exp;
    detail::ResidualMemo _memo;
    std::vector<double> _dx;      // per column, scratch of one evaluation
    std::vector<double> _dxx, _r2dx;  // dx^2 and 2 rho dx per column, with _dx
    std::vector<double> _expRow;  // a row's exp(k Q), scratch of the Jacobian
};

namespace detail {
// x[i] = exp(x[i]) for the n values (within one unit in the last place),
// four at a time where the processor has AVX2 and FMA, one at a time by the
// same operations (the same bits) elsewhere. The model's residuals and
// Jacobian both take it.
void expInPlace(double* x, int n);
// The model's four-pixel loops are in use (AVX2 and FMA, not turned off);
// they give the bits of the plain loops.
bool wideMath();
// For tests: the plain loops on any processor.
void setPlainMathOnly(bool plain);
}  // namespace detail

}  // namespace tgt
