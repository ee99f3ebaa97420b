/*
 * Solves small least-squares fits by Levenberg-Marquardt, working on n x n normal equations held
 * in fixed arrays. prepare runs first: it chooses between this path and LMMinPack's and sizes the
 * buffers the other methods use. minimise then repeats residuals, normal equations, factorisation,
 * lmpar step and trial evaluation until a stopping test holds. Both factorisations leave their
 * result in _r, _ipvt, _acnorm and _qtf, so the step code and storeCovariance need not know which
 * one ran. _f belongs to the accepted point and _fTrial to the trial, and accepting a step swaps
 * them.
 */
#include "library/processing/math/LMSmall.h"

#include <cminpack-1/cminpack.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "library/processing/math/CostFun.h"

namespace {

constexpr int kMax = LMSmall::kMaxParams;
// A pivot of the Cholesky factor below this share of its column's norm
// (cond of the scaled J above 1e4) leaves too few exact digits in R.
constexpr double kPivotShare2 = 1e-8;

// The sum of squares of the m residuals, in index order.
double sumOfSquares(const double* f, int m)
{
    double s = 0.0;
    for (int i = 0; i < m; ++i) s += f[i] * f[i];
    return s;
}

using v2d = double __attribute__((vector_size(16)));

// Rows I0 <= i < I1 of A = J^T J (j >= i) of the m x N row-major J, two
// columns per vector; with G, also g = J^T f. Few enough accumulators per
// sweep to stay in registers.
template <int N, int I0, int I1, bool G>
void accumulate(const double* J, const double* f, int m, double (*A)[kMax], double* g)
{
    // J0 rounds I0 down to an even column and P counts the pairs from there to the end of the row.
    // For N = 5 and I0 = 2, J0 = 2 and P = 2: columns 2 and 3, then column 4 with a zero.
    constexpr int J0 = I0 & ~1;
    constexpr int P = (N - J0 + 1) / 2;
    // At least one row, since the sweep that computes only g has I0 == I1 and an array cannot have
    // length zero.
    constexpr int R = I1 > I0 ? I1 - I0 : 1;
    v2d acc[R][P] = {};
    v2d gacc[P] = {};
    for (int r = 0; r < m; ++r, J += N) {
        v2d cols[P];
        for (int p = 0; p < P; ++p) {
            const int c = J0 + 2 * p;
            // The missing partner of an odd last column is a zero, because reading J[c + 1] there
            // would run into the next row, or past the end of J on the last one.
            cols[p] = v2d{J[c], c + 1 < N ? J[c + 1] : 0.0};
        }
        if constexpr (G) {
            const v2d fr = {f[r], f[r]};
            for (int p = 0; p < P; ++p) gacc[p] += fr * cols[p];
        }
        for (int i = I0; i < I1; ++i) {
            const v2d ji = {J[i], J[i]};
            // Starts at the pair that holds the diagonal. For odd i that pair also covers column i
            // - 1, which the j >= i test below drops.
            for (int p = (i - J0) / 2; p < P; ++p) acc[i - I0][p] += ji * cols[p];
        }
    }
    for (int i = I0; i < I1; ++i)
        for (int p = (i - J0) / 2; p < P; ++p)
            for (int k = 0; k < 2; ++k) {
                const int j = J0 + 2 * p + k;
                if (j >= i && j < N) A[i][j] = acc[i - I0][p][k];
            }
    if constexpr (G)
        for (int p = 0; p < P; ++p)
            for (int k = 0; k < 2; ++k)
                if (J0 + 2 * p + k < N) g[J0 + 2 * p + k] = gacc[p][k];
}

// A (upper triangle) = J^T J and g = J^T f, in sweeps of two rows of A.
template <int N>
void normalEquations(const double* J, const double* f, int m, double (*A)[kMax], double* g)
{
    accumulate<N, 0, 0, true>(J, f, m, A, g);
    accumulate<N, 0, (N < 2 ? N : 2), false>(J, f, m, A, g);
    // The upper bound is clipped to N, so N = 3 sweeps row 2 alone and no row beyond the matrix is
    // touched.
    if constexpr (N > 2) accumulate<N, 2, (N < 4 ? N : 4), false>(J, f, m, A, g);
    if constexpr (N > 4) accumulate<N, 4, (N < 6 ? N : 6), false>(J, f, m, A, g);
    if constexpr (N > 6) accumulate<N, 6, N, false>(J, f, m, A, g);
}

// The same sums four columns per vector (AVX2, where the processor has it):
// each element is still the sum over the rows in their order of plain
// products (no fused multiply-add), so the results are those of the two-column
// form to the bit.
using v4d = double __attribute__((vector_size(32)));

// The target attribute allows AVX2 instructions in this function alone, so it may run only after
// wideAvailable has returned true. The layout follows accumulate with groups of four: for N = 6
// and I0 = 4, J0 = 4 and P = 1, the last two lanes being zeros.
template <int N, int I0, int I1, bool G>
__attribute__((target("avx2"))) void accumulateWide(const double* J, const double* f, int m,
                                                      double (*A)[kMax], double* g)
{
    constexpr int J0 = I0 & ~3;
    constexpr int P = (N - J0 + 3) / 4;
    constexpr int R = I1 > I0 ? I1 - I0 : 1;
    v4d acc[R][P] = {};
    v4d gacc[P] = {};
    for (int r = 0; r < m; ++r, J += N) {
        v4d cols[P];
        for (int p = 0; p < P; ++p) {
            const int c = J0 + 4 * p;
            cols[p] = v4d{J[c], c + 1 < N ? J[c + 1] : 0.0, c + 2 < N ? J[c + 2] : 0.0,
                          c + 3 < N ? J[c + 3] : 0.0};
        }
        if constexpr (G) {
            const v4d fr = {f[r], f[r], f[r], f[r]};
            for (int p = 0; p < P; ++p) gacc[p] += fr * cols[p];
        }
        for (int i = I0; i < I1; ++i) {
            const v4d ji = {J[i], J[i], J[i], J[i]};
            for (int p = (i - J0) / 4; p < P; ++p) acc[i - I0][p] += ji * cols[p];
        }
    }
    for (int i = I0; i < I1; ++i)
        for (int p = (i - J0) / 4; p < P; ++p)
            for (int k = 0; k < 4; ++k) {
                const int j = J0 + 4 * p + k;
                if (j >= i && j < N) A[i][j] = acc[i - I0][p][k];
            }
    if constexpr (G)
        for (int p = 0; p < P; ++p)
            for (int k = 0; k < 4; ++k)
                if (J0 + 4 * p + k < N) g[J0 + 4 * p + k] = gacc[p][k];
}

// g and rows 0 to 3 of A in one sweep, rows 4 to 7 in another.
template <int N>
__attribute__((target("avx2"))) void normalEquationsWide(const double* J, const double* f, int m,
                                                           double (*A)[kMax], double* g)
{
    accumulateWide<N, 0, (N < 4 ? N : 4), true>(J, f, m, A, g);
    if constexpr (N > 4) accumulateWide<N, 4, N, false>(J, f, m, A, g);
}

bool wideAvailable()
{
    // The processor is asked once, on the first call, and the answer is kept for the life of the
    // process.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

void normalEquationsWide(const double* J, const double* f, int m, int n, double (*A)[kMax],
                         double* g)
{
    // Turns the run-time n into a template argument, so the loops have fixed bounds. The default
    // case takes 8 and everything else, so callers must keep n within 1 to kMax.
    switch (n) {
        case 1: return normalEquationsWide<1>(J, f, m, A, g);
        case 2: return normalEquationsWide<2>(J, f, m, A, g);
        case 3: return normalEquationsWide<3>(J, f, m, A, g);
        case 4: return normalEquationsWide<4>(J, f, m, A, g);
        case 5: return normalEquationsWide<5>(J, f, m, A, g);
        case 6: return normalEquationsWide<6>(J, f, m, A, g);
        case 7: return normalEquationsWide<7>(J, f, m, A, g);
        default: return normalEquationsWide<8>(J, f, m, A, g);
    }
}

void normalEquationsNarrow(const double* J, const double* f, int m, int n, double (*A)[kMax],
                           double* g)
{
    switch (n) {
        case 1: return normalEquations<1>(J, f, m, A, g);
        case 2: return normalEquations<2>(J, f, m, A, g);
        case 3: return normalEquations<3>(J, f, m, A, g);
        case 4: return normalEquations<4>(J, f, m, A, g);
        case 5: return normalEquations<5>(J, f, m, A, g);
        case 6: return normalEquations<6>(J, f, m, A, g);
        case 7: return normalEquations<7>(J, f, m, A, g);
        default: return normalEquations<8>(J, f, m, A, g);
    }
}

}  // namespace

namespace lmsmall_detail {

bool wideAvailable()
{
    // The leading :: is needed: an unqualified call would find this function itself and recurse
    // without end.
    return ::wideAvailable();
}

void normalEquations(const double* J, const double* f, int m, int n, double (*A)[kMax], double* g,
                     bool wide)
{
    // The processor is checked here too, so a caller that passes wide = true without AVX2 gets the
    // two-column form.
    if (wide && ::wideAvailable())
        normalEquationsWide(J, f, m, n, A, g);
    else
        normalEquationsNarrow(J, f, m, n, A, g);
}

}  // namespace lmsmall_detail

LMSmall::LMSmall() = default;

LMSmall::~LMSmall() = default;

void LMSmall::prepare(int m, int n)
{
    // Set for each run and read by the other overrides, which hand over to LMMinPack as a whole
    // when it is true. Nothing below this test is prepared in that case.
    _large = n > kMax;
    if (_large) {
        LMMinPack::prepare(m, n);
        return;
    }
    // Both are written by an evaluation before they are read.
    _f.resize(static_cast<std::size_t>(m));
    _fTrial.resize(static_cast<std::size_t>(m));
    std::fill(std::begin(_r), std::end(_r), 0.0);
    std::fill(std::begin(_ipvt), std::end(_ipvt), 0);
    // Until a factorisation succeeds, storeCovariance gives a zero matrix and not one built from
    // the previous problem's factor.
    _factorised = false;
    _nbQR = 0;
}

double LMSmall::evaluate(const double* x, int n, int m, double* f)
{
    _vPoint.initVector(x, n);
    const Vector& v = _pCostFun->getFunValue(_vPoint);
    // Copied out so that the residuals of the accepted and the trial point can exist side by side.
    std::copy(v.data(), v.data() + m, f);
    ++_nbFunEvals;
    double squares;
    // Uses the cost function's own sum when it has one for the evaluation just made, which saves
    // another pass over the m residuals.
    return _pCostFun->lastSumOfSquares(squares) ? squares : sumOfSquares(f, m);
}

bool LMSmall::choleskyFactor(const double* J, const double* f, int m, int n)
{
    double A[kMax][kMax], g[kMax];
    lmsmall_detail::normalEquations(J, f, m, n, A, g, true);
    return choleskyOfNormal(A, g, n);
}

// Computes R with P^T A P = R^T R, then Q^T f by forward substitution. With A = [9 3; 3 5] and g =
// (6, 8): R00 = 3, R01 = 3 / 3 = 1, R11 = sqrt(5 - 1) = 2, and _qtf = (6 / 3, (8 - 1 * 2) / 2) =
// (2, 3). On false only _acnorm has been written, and qrFactor fills all four results afresh.
bool LMSmall::choleskyOfNormal(double (*A)[kMax], const double* g, int n)
{
    // The pivot order may ask for A[perm[j]][perm[k]] on either side of the diagonal, so the lower
    // triangle has to be filled as well.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < i; ++j) A[i][j] = A[j][i];
    for (int j = 0; j < n; ++j) _acnorm[j] = std::sqrt(A[j][j]);

    // Diagonal pivoting of the Cholesky factor is the column pivoting of
    // the QR: the largest remaining column norm first.
    int perm[kMax];
    double d[kMax];
    double R[kMax][kMax] = {};  // R[i][j], i <= j
    for (int j = 0; j < n; ++j) {
        perm[j] = j;
        d[j] = A[j][j];
    }
    for (int j = 0; j < n; ++j) {
        int kmax = j;
        for (int k = j + 1; k < n; ++k)
            if (d[k] > d[kmax]) kmax = k;
        if (kmax != j) {
            std::swap(perm[j], perm[kmax]);
            std::swap(d[j], d[kmax]);
            // The rows of R already computed must follow their columns; without this swap they
            // would belong to the wrong parameters.
            for (int i = 0; i < j; ++i) std::swap(R[i][j], R[i][kmax]);
        }
        const double* aj = A[perm[j]];
        // Both sides are squares: for a column of norm 10 the test is d > 1e-6, a pivot above
        // 1e-3. Written as a negated > so that a NaN fails too, as does a column of zeros (0 > 0)
        // or a d that rounding made negative.
        if (!(d[j] > kPivotShare2 * aj[perm[j]])) return false;
        const double rjj = std::sqrt(d[j]);
        R[j][j] = rjj;
        for (int k = j + 1; k < n; ++k) {
            double s = aj[perm[k]];
            for (int i = 0; i < j; ++i) s -= R[i][j] * R[i][k];
            R[j][k] = s / rjj;
        }
        // d[k] becomes the squared norm left in column k once its parts along the pivots up to j
        // are removed; the next pivot is chosen from these values.
        for (int k = j + 1; k < n; ++k) {
            double s = A[perm[k]][perm[k]];
            for (int i = 0; i <= j; ++i) s -= R[i][k] * R[i][k];
            d[k] = s;
        }
    }
    // Q^T f = R^-T P^T J^T f.
    for (int j = 0; j < n; ++j) {
        double s = g[perm[j]];
        for (int i = 0; i < j; ++i) s -= R[i][j] * _qtf[i];
        _qtf[j] = s / R[j][j];
    }
    for (int j = 0; j < n; ++j) {
        // MINPACK's lmpar and covar expect pivots counted from 1, hence the - 1 wherever this file
        // reads _ipvt.
        _ipvt[j] = perm[j] + 1;
        for (int i = 0; i < n; ++i) _r[i + n * j] = i <= j ? R[i][j] : 0.0;
    }
    return true;
}

// lmder's own factorisation: MINPACK's QR with column pivoting of a
// column-major copy of J, then Q^T f.
void LMSmall::qrFactor(const double* J, const double* f, int m, int n)
{
    ++_nbQR;
    const std::size_t mm = static_cast<std::size_t>(m);
    _qr.resize(mm * static_cast<std::size_t>(n));
    double* a = _qr.data();
    for (int j = 0; j < n; ++j)
        for (std::size_t i = 0; i < mm; ++i) a[i + mm * j] = J[i * n + j];
    double rdiag[kMax], wa[kMax];
    qrfac(m, n, a, m, 1, _ipvt, n, rdiag, _acnorm, wa);
    // f must not point into _fTrial, whose contents are lost here.
    double* w = _fTrial.data();  // free between trial steps
    std::copy(f, f + m, w);
    for (int j = 0; j < n; ++j) {
        const double* col = a + mm * j;
        // Applies the Householder reflection that qrfac stored in column j, on and below the
        // diagonal, to w. A zero there means that no reflection was made for this column.
        if (col[j] != 0.0) {
            double s = 0.0;
            for (int i = j; i < m; ++i) s += col[i] * w[i];
            const double t = -s / col[j];
            for (int i = j; i < m; ++i) w[i] += col[i] * t;
        }
        _qtf[j] = w[j];
    }
    // qrfac keeps the diagonal of R in rdiag, because the reflections occupy the diagonal of a.
    // Entries may be negative, unlike those of the Cholesky factor; the sign of the matching _qtf
    // entry turns with them, so the step is the same.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) _r[i + n * j] = i < j ? a[i + mm * j] : (i == j ? rdiag[j] : 0.0);
}

void LMSmall::factorise(const double* J, const double* f, int m, int n)
{
    if (!choleskyFactor(J, f, m, n)) qrFactor(J, f, m, n);
    _factorised = true;
}

int LMSmall::minimise(int m, int n, int maxfev, int& nfev)
{
    if (_large) return LMMinPack::minimise(m, n, maxfev, nfev);
    nfev = 0;
    const double tol = _dTolerance, ftol = tol, xtol = tol, gtol = 0.0;
    // Returns 0 before any evaluation, leaving x and nfev = 0 untouched, when the problem or the
    // settings cannot be used.
    if (n < 1 || m < n || tol < 0.0 || maxfev <= 0 || _dFactor <= 0.0) return 0;
    constexpr double p1 = 0.1, p5 = 0.5, p25 = 0.25, p75 = 0.75, p0001 = 1e-4;
    const double epsmch = std::numeric_limits<double>::epsilon();

    // x points into _vX and changes only when a step is accepted, so _vX holds the last accepted
    // point at every moment.
    double* x = _vX.data();
    int info = 0;
    try {
        // The residuals' sum of squares at x, for the norm and the RMS.
        double fsquares = evaluate(x, n, m, _f.data());
        nfev = 1;
        double fnorm = std::sqrt(fsquares);
        double par = 0.0, delta = 0.0, xnorm = 0.0;
        double diag[kMax], wa1[kMax], wa2[kMax], wa3[kMax], wa4[kMax];
        int iter = 1;
        for (;;) {
            _vPoint.initVector(x, n);
            // The normal equations from the cost function where it forms
            // them, else from its Jacobian.
            double A[kMax][kMax], g[kMax];
            // kMax is passed as the row stride of A. Only the upper triangle has to be filled, as
            // choleskyOfNormal mirrors it.
            const bool normal = _pCostFun->getNormalEquations(_vPoint, _f.data(), &A[0][0], kMax, g);
            const Matrix* J = normal ? nullptr : &_pCostFun->getJacValue(_vPoint);
            // A stop here comes before the new factorisation, so the covariance will be that of
            // the previous Jacobian, or zero on the first iteration.
            if (!afterJacobian(x, n, _f.data(), m, fsquares)) {
                info = -1;
                break;
            }
            if (!normal) {
                factorise(J->data(), _f.data(), m, n);
            } else {
                // Columns close to dependent: the QR of the whole Jacobian.
                if (!choleskyOfNormal(A, g, n))
                    qrFactor(_pCostFun->getJacValue(_vPoint).data(), _f.data(), m, n);
                _factorised = true;
            }
            // Tested after the factorisation, so a run stopped by this flag still gets the
            // covariance of its latest Jacobian.
            if (!_bContinue) {
                info = -1;
                break;
            }

            if (iter == 1) {
                for (int j = 0; j < n; ++j) {
                    // A column of zeros gets scale 1, since a zero scale would leave that
                    // parameter outside the step bound.
                    diag[j] = _acnorm[j] == 0.0 ? 1.0 : _acnorm[j];
                    wa3[j] = diag[j] * x[j];
                }
                xnorm = enorm(n, wa3);
                delta = _dFactor * xnorm;
                // A start at the origin has a scaled norm of 0, which would forbid any step; the
                // bound is then _dFactor itself.
                if (delta == 0.0) delta = _dFactor;
            }

            // gnorm is the largest cosine of the angle between the residuals and a column of J,
            // taken from R^T Q^T f. It stays 0 when fnorm is 0, so an exact fit ends just below
            // and the divisions by fnorm further down never meet a zero.
            double gnorm = 0.0;
            if (fnorm != 0.0) {
                for (int j = 0; j < n; ++j) {
                    const int l = _ipvt[j] - 1;
                    if (_acnorm[l] == 0.0) continue;
                    double s = 0.0;
                    for (int i = 0; i <= j; ++i) s += _r[i + n * j] * (_qtf[i] / fnorm);
                    gnorm = std::max(gnorm, std::fabs(s / _acnorm[l]));
                }
            }
            if (gnorm <= gtol) {
                info = 4;
                break;
            }
            // The scales never shrink during a run, so a column norm that drops for a while does
            // not loosen the bound on its parameter.
            for (int j = 0; j < n; ++j) diag[j] = std::max(diag[j], _acnorm[j]);

            // Repeats with the same Jacobian and factor, under a changed bound, until a step is
            // accepted or a test ends the run.
            for (;;) {
                // lmpar finds par and a step whose scaled length fits delta, with the sign turned
                // below. It also writes to the strict lower triangle of _r, so later code may rely
                // on i <= j only.
                lmpar(n, _r, n, _ipvt, diag, _qtf, delta, &par, wa1, wa2, wa3, wa4);
                double xt[kMax];
                for (int j = 0; j < n; ++j) {
                    wa1[j] = -wa1[j];
                    xt[j] = x[j] + wa1[j];
                    wa3[j] = diag[j] * wa1[j];
                }
                const double pnorm = enorm(n, wa3);
                if (iter == 1) delta = std::min(delta, pnorm);

                const double squares1 = evaluate(xt, n, m, _fTrial.data());
                ++nfev;
                const double fnorm1 = std::sqrt(squares1);

                // Stays at -1 when the trial norm is ten times the current one or more, or is NaN.
                // Otherwise it is the relative drop of the squares: from 10 to 8 gives 1 - 0.64 =
                // 0.36.
                double actred = -1.0;
                if (p1 * fnorm1 < fnorm) {
                    const double t = fnorm1 / fnorm;
                    actred = 1.0 - t * t;
                }
                // wa3 = R P^T p, whose norm equals that of J p, so the linear model's reduction is
                // predicted without touching the m rows.
                for (int j = 0; j < n; ++j) {
                    wa3[j] = 0.0;
                    const double t = wa1[_ipvt[j] - 1];
                    for (int i = 0; i <= j; ++i) wa3[i] += _r[i + n * j] * t;
                }
                const double temp1 = enorm(n, wa3) / fnorm;
                const double temp2 = std::sqrt(par) * pnorm / fnorm;
                const double prered = temp1 * temp1 + temp2 * temp2 / p5;
                const double dirder = -(temp1 * temp1 + temp2 * temp2);
                const double ratio = prered != 0.0 ? actred / prered : 0.0;

                if (ratio <= p25) {
                    // Without a gain the factor comes from a parabola through the two norms:
                    // dirder = -0.5 and actred = -0.5 give 0.25 / 0.75 = 1/3. It is kept between
                    // 0.1 and 0.5.
                    double t = actred >= 0.0 ? p5 : p5 * dirder / (dirder + p5 * actred);
                    if (p1 * fnorm1 >= fnorm || t < p1) t = p1;
                    delta = t * std::min(delta, pnorm / p1);
                    par /= t;
                } else if (par == 0.0 || ratio >= p75) {
                    // The model was good, or the step was a full Gauss-Newton one: allow twice
                    // this step's length and halve par. Ratios between 0.25 and 0.75 with par > 0
                    // change neither.
                    delta = pnorm / p5;
                    par = p5 * par;
                }

                if (ratio >= p0001) {
                    for (int j = 0; j < n; ++j) {
                        x[j] = xt[j];
                        wa2[j] = diag[j] * x[j];
                    }
                    // Exchanges buffers without copying; the old residuals in _fTrial are
                    // overwritten by the next trial.
                    _f.swap(_fTrial);
                    xnorm = enorm(n, wa2);
                    fnorm = fnorm1;
                    fsquares = squares1;
                    ++iter;
                }

                const bool fConverged = std::fabs(actred) <= ftol && prered <= ftol && p5 * ratio <= 1.0;
                if (fConverged) info = 1;
                if (delta <= xtol * xnorm) info = fConverged ? 3 : 2;
                if (info != 0) break;
                // Convergence found above takes precedence over these. Among them the later test
                // wins, so a run at its evaluation limit that also meets the epsilon test reports
                // 6, not 5.
                if (nfev >= maxfev) info = 5;
                if (std::fabs(actred) <= epsmch && prered <= epsmch && p5 * ratio <= 1.0) info = 6;
                if (delta <= epsmch * xnorm) info = 7;
                if (gnorm <= epsmch) info = 4;  // lmder's 8, read as 4
                if (info != 0) break;
                // An accepted step needs a new Jacobian; a rejected one goes round again with the
                // smaller delta.
                if (ratio >= p0001) break;
            }
            if (info != 0) break;
        }
    } catch (...) {
        // The caller of a run that throws still finds the last accepted point in _vSolution.
        _vSolution.initVector(_vX);
        throw;
    }
    return info;
}

void LMSmall::storeCovariance(int m, int n)
{
    if (_large) {
        LMMinPack::storeCovariance(m, n);
        return;
    }
    if (_mCovariance.getRow() == n && _mCovariance.getCol() == n)
        _mCovariance.zeroed();
    else
        _mCovariance = Matrix(n, n);
    // The zero matrix stays, and jacStats reads it as rank 0.
    if (!_factorised) return;
    double r[kMax * kMax], wa[kMax];
    // covar overwrites its input with the result, so it works on a copy and the factor stays
    // intact.
    std::copy(_r, _r + n * n, r);
    covar(n, r, n, _ipvt, _dTolerance, wa);
    double* cov = _mCovariance.data();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) cov[i * n + j] = r[i + n * j];
}

bool LMSmall::nullResiduals() const
{
    if (_large) return LMMinPack::nullResiduals();
    // _f belongs to the accepted point, not to the last trial. The test is for exact zeros, with
    // no tolerance.
    return std::all_of(_f.begin(), _f.end(), [](double v) { return v == 0.0; });
}
