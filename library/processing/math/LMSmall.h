#pragma once

#include <vector>

#include "library/processing/math/LMMinPack.h"

// LMMinPack's Levenberg-Marquardt for problems of at most kMaxParams
// parameters and many residuals (image model fits): lmder's steps, step
// bound, scaling and stopping tests, on the normal equations. Each Jacobian
// is reduced to J^T J and J^T f in fixed-size arrays, whose pivoted Cholesky
// factor stands for lmder's QR factor (the same R up to rounding), so that no
// m x n factorisation runs; a Jacobian whose columns are close to dependent
// (a pivot below 1e-4 of its column's norm) is factorised by MINPACK's QR as
// lmder does; a cost function that forms the normal equations itself
// (CostFun::getNormalEquations) is not asked for its Jacobian unless the QR is
// needed. The covariance comes from MINPACK's covar on that factor.
// Buffers grow with m and are kept between runs: no allocation in the loop.
class LMSmall : public LMMinPack {
public:
    static constexpr int kMaxParams = 8;

    LMSmall();
    ~LMSmall() override;

    // Iterations of the last solve whose Jacobian went through the QR.
    unsigned int getNbQRIterations() const { return _nbQR; }

protected:
    void prepare(int m, int n) override;
    int minimise(int m, int n, int maxfev, int& nfev) override;
    void storeCovariance(int m, int n) override;
    bool nullResiduals() const override;

private:
    // Residuals at x into f (m values); counts the evaluation. Returns their
    // sum of squares in index order.
    double evaluate(const double* x, int n, int m, double* f);
    // R (column-major n x n, ldr n), the 1-based pivots, the column norms of
    // J and Q^T f of the Jacobian J at _x and the residuals f there.
    void factorise(const double* J, const double* f, int m, int n);
    // false when a pivot is too small for the normal equations.
    bool choleskyFactor(const double* J, const double* f, int m, int n);
    // The same from A (upper triangle) = J^T J and g = J^T f.
    bool choleskyOfNormal(double (*A)[kMaxParams], const double* g, int n);
    void qrFactor(const double* J, const double* f, int m, int n);

    double _r[kMaxParams * kMaxParams] = {};
    int _ipvt[kMaxParams] = {};
    double _acnorm[kMaxParams] = {};
    double _qtf[kMaxParams] = {};
    bool _factorised = false;
    bool _large = false;  // n > kMaxParams: LMMinPack's own run
    unsigned int _nbQR = 0;
    Vector _vPoint;              // n values handed to the cost function
    std::vector<double> _f;      // residuals at the current point
    std::vector<double> _fTrial; // residuals at the trial point
    std::vector<double> _qr;     // m x n column-major copy for the QR
};

namespace lmsmall_detail {
// A (upper triangle) = J^T J and g = J^T f of the m x n row-major J (n at
// most kMaxParams): two columns per SSE2 vector, or with `wide` four per AVX2
// vector where the processor has AVX2. Both give the same bits.
void normalEquations(const double* J, const double* f, int m, int n,
                     double (*A)[LMSmall::kMaxParams], double* g, bool wide);
bool wideAvailable();
}  // namespace lmsmall_detail
