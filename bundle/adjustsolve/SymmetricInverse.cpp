#include "bundle/adjustsolve/SymmetricInverse.h"

#include <lapack.h>

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bundle/adjustsolve/BlockProducts.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Vector.h"

namespace opt {

namespace {

using blocks::load;
using blocks::Pair;
using blocks::store;

// The upper triangle of out (m x m) = zd kt, zd m x r, kt r x m: each element
// the plain sum over c of zd(i, c) kt(c, j) in increasing c from 0.0. Tiles of
// 4 rows x 4 columns keep their sums in registers across c.
void formUpper(const double* zd, const double* kt, unsigned int m, unsigned int r, double* out)
{
    unsigned int i0 = 0;
    for (; i0 + 4 <= m; i0 += 4) {
        const double* a0 = zd + std::size_t(i0) * r;
        const double* a1 = a0 + r;
        const double* a2 = a1 + r;
        const double* a3 = a2 + r;
        unsigned int j0 = i0;
        for (; j0 + 4 <= m; j0 += 4) {
            Pair l0 = {0.0, 0.0}, h0 = l0, l1 = l0, h1 = l0, l2 = l0, h2 = l0, l3 = l0, h3 = l0;
            const double* b = kt + j0;
            for (unsigned int c = 0; c < r; ++c, b += m) {
                const Pair b0 = load(b), b1 = load(b + 2);
                const Pair x0 = {a0[c], a0[c]}, x1 = {a1[c], a1[c]};
                const Pair x2 = {a2[c], a2[c]}, x3 = {a3[c], a3[c]};
                l0 += x0 * b0;
                h0 += x0 * b1;
                l1 += x1 * b0;
                h1 += x1 * b1;
                l2 += x2 * b0;
                h2 += x2 * b1;
                l3 += x3 * b0;
                h3 += x3 * b1;
            }
            double* o = out + std::size_t(i0) * m + j0;
            store(o, l0);
            store(o + 2, h0);
            store(o + m, l1);
            store(o + m + 2, h1);
            store(o + 2 * m, l2);
            store(o + 2 * m + 2, h2);
            store(o + 3 * m, l3);
            store(o + 3 * m + 2, h3);
        }
        for (unsigned int i = i0; i < i0 + 4; ++i)
            for (unsigned int j = j0; j < m; ++j) {
                double t = 0.0;
                for (unsigned int c = 0; c < r; ++c)
                    t += zd[std::size_t(i) * r + c] * kt[std::size_t(c) * m + j];
                out[std::size_t(i) * m + j] = t;
            }
    }
    for (unsigned int i = i0; i < m; ++i)
        for (unsigned int j = i; j < m; ++j) {
            double t = 0.0;
            for (unsigned int c = 0; c < r; ++c)
                t += zd[std::size_t(i) * r + c] * kt[std::size_t(c) * m + j];
            out[std::size_t(i) * m + j] = t;
        }
}

}  // namespace

bool symmetricPseudoInverse(const Matrix& s, Matrix& inv, unsigned int& rank, double ratio,
                            unsigned int count)
{
    const unsigned int m = s.getNbRow();
    if (count > m) MATH_THROW("Invalid nbThresholdedValues, value greater than vector s size");
    if (m == 0) {
        rank = 0;
        return true;
    }
    Vector w(m, Vector::ZERO);
    Matrix z(m, m, Matrix::ZERO);
    if (!eigenValuesVectors(s, w, z)) return false;
    // Singular values in decreasing order, with the eigenvalue each comes from.
    std::vector<unsigned int> order(m);
    for (unsigned int k = 0; k < m; ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](unsigned int a, unsigned int b) {
        return std::fabs(w[a]) > std::fabs(w[b]);
    });
    Vector sv(m, Vector::NO_INIT);
    for (unsigned int k = 0; k < m; ++k) sv[k] = std::fabs(w[order[k]]);
    double cond = 0.0;
    if (count > 0 || ratio == 0.0)
        singularValuesThreshold(sv, rank, cond, count);
    else
        singularValuesThreshold(sv, rank, cond, ratio);
    // inv = sum over kept k of z_k z_k^T / lambda_k, upper triangle mirrored.
    const double* pz = z.data();
    std::vector<unsigned int> kept;
    for (unsigned int k = 0; k < m; ++k)
        if (sv[k] != 0.0) kept.push_back(order[k]);
    const unsigned int r = static_cast<unsigned int>(kept.size());
    // zd row by row, zk column by column (kt is r x m), so that four
    // consecutive columns of the result read four consecutive values.
    std::vector<double> zd(std::size_t(m) * r), kt(std::size_t(r) * m);
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int c = 0; c < r; ++c) {
            const double v = pz[std::size_t(i) * m + kept[c]];
            kt[std::size_t(c) * m + i] = v;
            zd[std::size_t(i) * r + c] = v / w[kept[c]];
        }
    double* pi = inv.data();
    formUpper(zd.data(), kt.data(), m, r, pi);
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int j = i + 1; j < m; ++j)
            pi[std::size_t(j) * m + i] = pi[std::size_t(i) * m + j];
    return true;
}

namespace {

// Large systems (the reduced camera systems of many poses) are factored by
// the blocked kernel below, small ones by LAPACK.
constexpr int kBlockedCholeskyMin = 256;
constexpr int kPanel = 64;  // columns of a block step

typedef double Quad __attribute__((vector_size(32)));

// Tile of ROWS (a multiple of 4) rows from i x 4 columns from j of the
// update c -= p p^T, p packed as pk (see lowerRankUpdate): each element the
// fused sum over q from 0.0 in increasing q, then subtracted; on the diagonal
// the tile's upper part stays.
template <int ROWS>
__attribute__((target("avx2,fma"), always_inline)) inline void rankUpdateTile(
    double* c, const double* pk, int i, int j, int k, int ld)
{
    constexpr int kQuads = ROWS / 4;
    Quad acc[4][kQuads] = {};
    const double* pa = pk + std::size_t(i / 4) * k * 4;
    const double* pb = pk + std::size_t(j / 4) * k * 4;
    for (int q = 0; q < k; ++q) {
        Quad a[kQuads];
#pragma GCC unroll 4
        for (int h = 0; h < kQuads; ++h)
            std::memcpy(&a[h], pa + (std::size_t(h) * k + q) * 4, sizeof a[h]);
#pragma GCC unroll 4
        for (int t = 0; t < 4; ++t) {
            const double b = pb[std::size_t(q) * 4 + t];
            const Quad bb = {b, b, b, b};
#pragma GCC unroll 4
            for (int h = 0; h < kQuads; ++h) acc[t][h] = _mm256_fmadd_pd(a[h], bb, acc[t][h]);
        }
    }
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
        double* out = c + std::size_t(j + t) * ld + i;
        double sum[ROWS];
        for (int h = 0; h < kQuads; ++h) std::memcpy(sum + 4 * h, &acc[t][h], sizeof acc[t][h]);
        for (int r = 0; r < ROWS; ++r)
            if (i + r >= j + t) out[r] -= sum[r];
    }
}

// c -= p p^T on the lower triangle of c, both column-major with leading
// dimension ld, p m x k: the trailing update of a right-looking blocked
// Cholesky (Golub and Van Loan, algorithm 4.2.3). Columns in groups of 4; in
// each, the rows from the diagonal in tiles of 8 (two neighbouring ones taken
// as three of 12 where they can) whose fused sums stay in registers over the
// panel's columns, the last rows by plain sums. p is first packed four rows at
// a time, each group's values column after column, so that every tile reads
// its operands in sequence.
__attribute__((target("avx2,fma"))) void lowerRankUpdate(double* c, const double* p, int m, int k,
                                                          int ld)
{
    static thread_local std::vector<double> packed;
    const int groups = (m + 3) / 4;
    packed.assign(std::size_t(groups) * k * 4, 0.0);
    for (int g = 0; g < groups; ++g)
        for (int q = 0; q < k; ++q)
            for (int r = 0; r < 4 && 4 * g + r < m; ++r)
                packed[(std::size_t(g) * k + q) * 4 + r] = p[std::size_t(q) * ld + 4 * g + r];
    const double* pk = packed.data();
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        // Rows j .. end - 1 in tiles of 8: 24 at a time as two tiles of 12.
        const int end = j + (m - j) / 8 * 8;
        int i = j;
        for (; i + 24 <= end; i += 24) {
            rankUpdateTile<12>(c, pk, i, j, k, ld);
            rankUpdateTile<12>(c, pk, i + 12, j, k, ld);
        }
        for (; i < end; i += 8) rankUpdateTile<8>(c, pk, i, j, k, ld);
        for (; i < m; ++i)
            for (int t = 0; t < 4; ++t) {
                if (i < j + t) continue;
                double sum = 0.0;
                for (int q = 0; q < k; ++q)
                    sum += p[std::size_t(q) * ld + i] * p[std::size_t(q) * ld + j + t];
                c[std::size_t(j + t) * ld + i] -= sum;
            }
    }
    for (; j < m; ++j)
        for (int i = j; i < m; ++i) {
            double sum = 0.0;
            for (int q = 0; q < k; ++q) sum += p[std::size_t(q) * ld + i] * p[std::size_t(q) * ld + j];
            c[std::size_t(j) * ld + i] -= sum;
        }
}

// The lower Cholesky factor of the column-major n x n matrix a in place, as
// dpotrf("L") leaves it (a = L L^T, the strict upper part untouched); false
// when a pivot is not positive. Blocked right-looking: each panel of kPanel
// columns is factored column by column (its columns below the diagonal by
// axpys down the column), then the matrix right of it updated.
__attribute__((target("avx2,fma"))) bool blockedCholeskyLower(double* a, int n)
{
    for (int k = 0; k < n; k += kPanel) {
        const int kb = std::min(kPanel, n - k);
        for (int j = k; j < k + kb; ++j) {
            double* cj = a + std::size_t(j) * n;
            // Column j from its diagonal down, less the panel's earlier columns
            // in increasing order (a product, then a difference), eight rows
            // at a time kept in registers over those columns.
            int i = j;
            for (; i + 8 <= n; i += 8) {
                Quad x0, x1;
                std::memcpy(&x0, cj + i, sizeof x0);
                std::memcpy(&x1, cj + i + 4, sizeof x1);
                for (int p = k; p < j; ++p) {
                    const double* cp = a + std::size_t(p) * n;
                    const double f = cp[j];
                    const Quad ff = {f, f, f, f};
                    Quad y0, y1;
                    std::memcpy(&y0, cp + i, sizeof y0);
                    std::memcpy(&y1, cp + i + 4, sizeof y1);
                    x0 = x0 - y0 * ff;
                    x1 = x1 - y1 * ff;
                }
                std::memcpy(cj + i, &x0, sizeof x0);
                std::memcpy(cj + i + 4, &x1, sizeof x1);
            }
            for (; i < n; ++i)
                for (int p = k; p < j; ++p) {
                    const double* cp = a + std::size_t(p) * n;
                    cj[i] -= cp[i] * cp[j];
                }
            const double d = cj[j];
            if (!(d > 0.0)) return false;
            const double l = std::sqrt(d);
            cj[j] = l;
            const double inv = 1.0 / l;
            for (int i = j + 1; i < n; ++i) cj[i] *= inv;
        }
        const int rest = n - (k + kb);
        if (rest > 0)
            lowerRankUpdate(a + std::size_t(k + kb) * n + (k + kb), a + std::size_t(k) * n + (k + kb),
                            rest, kb, n);
    }
    return true;
}

bool useBlockedCholesky(int n)
{
    static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return available && n >= kBlockedCholeskyMin;
}

// x <- A^-1 x for A = L L^T, L the lower triangle of the column-major n x n
// at a: L y = x by columns, then L^T z = y by rows (each row of L^T is a
// column of L, contiguous), four partial sums at a time. False when a value
// of x is no longer finite.
bool solveWithFactorPlain(const double* a, int n, double* x)
{
    for (int j = 0; j < n; ++j) {
        const double* col = a + std::size_t(j) * n;
        const double y = x[j] / col[j];
        x[j] = y;
        for (int i = j + 1; i < n; ++i) x[i] -= col[i] * y;
    }
    bool finite = true;
    for (int i = n - 1; i >= 0; --i) {
        const double* col = a + std::size_t(i) * n;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        int j = i + 1;
        for (; j + 4 <= n; j += 4) {
            s0 += col[j] * x[j];
            s1 += col[j + 1] * x[j + 1];
            s2 += col[j + 2] * x[j + 2];
            s3 += col[j + 3] * x[j + 3];
        }
        for (; j < n; ++j) s0 += col[j] * x[j];
        x[i] = (x[i] - ((s0 + s1) + (s2 + s3))) / col[i];
        finite = finite && std::isfinite(x[i]);
    }
    return finite;
}

// The same operations, four values in one register: the column updates
// element by element, the four partial sums in its four lanes.
__attribute__((target("avx2"))) bool solveWithFactorAvx2(const double* a, int n, double* x)
{
    for (int j = 0; j < n; ++j) {
        const double* col = a + std::size_t(j) * n;
        const double y = x[j] / col[j];
        x[j] = y;
        const Quad yy = {y, y, y, y};
        int i = j + 1;
        for (; i + 4 <= n; i += 4) {
            Quad c, v;
            std::memcpy(&c, col + i, sizeof c);
            std::memcpy(&v, x + i, sizeof v);
            v = v - c * yy;
            std::memcpy(x + i, &v, sizeof v);
        }
        for (; i < n; ++i) x[i] -= col[i] * y;
    }
    bool finite = true;
    for (int i = n - 1; i >= 0; --i) {
        const double* col = a + std::size_t(i) * n;
        Quad acc = {0.0, 0.0, 0.0, 0.0};
        int j = i + 1;
        for (; j + 4 <= n; j += 4) {
            Quad c, v;
            std::memcpy(&c, col + j, sizeof c);
            std::memcpy(&v, x + j, sizeof v);
            acc = acc + c * v;
        }
        double s[4];
        std::memcpy(s, &acc, sizeof s);
        for (; j < n; ++j) s[0] += col[j] * x[j];
        x[i] = (x[i] - ((s[0] + s[1]) + (s[2] + s[3]))) / col[i];
        finite = finite && std::isfinite(x[i]);
    }
    return finite;
}

bool solveWithFactor(const double* a, int n, double* x)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? solveWithFactorAvx2(a, n, x) : solveWithFactorPlain(a, n, x);
}

// The reciprocal condition number (1-norm) of A = L L^T as LAPACK's dpocon
// estimates it (Hager and Higham's estimate of |A^-1|_1 through dlacn2,
// applied to A^-1 by the factor), with plain triangular solves in place of
// its overflow-guarded ones: 0 where a solve overflows, as dpocon gives
// for a matrix that far from invertible.
double estimateRcond(const double* a, int n, double norm, std::vector<double>& work,
                     std::vector<int>& iwork)
{
    if (n == 0) return 1.0;
    if (!(norm > 0.0)) return 0.0;
    work.resize(2 * std::size_t(n));
    iwork.resize(std::size_t(n));
    double* x = work.data();
    double* v = work.data() + n;
    lapack_int ln = n, kase = 0, isave[3] = {0, 0, 0};
    double inverseNorm = 0.0;
    for (;;) {
        LAPACK_dlacn2(&ln, v, x, iwork.data(), &inverseNorm, &kase, isave);
        if (kase == 0) break;
        if (!solveWithFactor(a, n, x)) return 0.0;  // A^-1 is symmetric: both kinds
    }
    return inverseNorm != 0.0 ? (1.0 / inverseNorm) / norm : 0.0;
}

}  // namespace

double choleskyRcondForTest(const double* factor, int n, double norm, bool lapack)
{
    if (lapack) {
        lapack_int ln = n, info = 0;
        double rcond = 0.0;
        std::vector<double> work(3 * std::size_t(n));
        std::vector<int> iwork(static_cast<std::size_t>(n));
        LAPACK_dpocon("L", &ln, factor, &ln, &norm, &rcond, work.data(), iwork.data(), &info);
        return info == 0 ? rcond : -1.0;
    }
    std::vector<double> work;
    std::vector<int> iwork;
    return estimateRcond(factor, n, norm, work, iwork);
}

bool choleskyFactorForTest(double* a, int n, bool blocked)
{
    if (blocked) return blockedCholeskyLower(a, n);
    const lapack_int ln = n;
    lapack_int info = 0;
    LAPACK_dpotrf("L", &ln, a, &ln, &info);
    return info == 0;
}

namespace {

// The 1-norm of the symmetric n x n values at ps: the largest row sum of
// absolute values; not finite when a value is not.
double symmetricOneNormPlain(const double* ps, lapack_int n)
{
    double norm = 0.0;
    for (lapack_int i = 0; i < n; ++i) {
        double t = 0.0;
        for (lapack_int j = 0; j < n; ++j) t += std::fabs(ps[std::size_t(i) * n + j]);
        if (!(t <= norm)) norm = t;  // NaN spreads
    }
    return norm;
}

// The same sums as column sums, which hold the same values in the same order
// for a symmetric matrix: four columns in one register, row after row.
__attribute__((target("avx2"))) double symmetricOneNormAvx2(const double* ps, lapack_int n,
                                                           std::vector<double>& sums)
{
    sums.assign(std::size_t(n), 0.0);
    double* t = sums.data();
    const Quad sign = {-0.0, -0.0, -0.0, -0.0};
    for (lapack_int j = 0; j < n; ++j) {
        const double* row = ps + std::size_t(j) * n;
        lapack_int i = 0;
        for (; i + 4 <= n; i += 4) {
            Quad v, acc;
            std::memcpy(&v, row + i, sizeof v);
            std::memcpy(&acc, t + i, sizeof acc);
            acc = acc + Quad(_mm256_andnot_pd(sign, v));
            std::memcpy(t + i, &acc, sizeof acc);
        }
        for (; i < n; ++i) t[i] += std::fabs(row[i]);
    }
    double norm = 0.0;
    for (lapack_int i = 0; i < n; ++i)
        if (!(t[i] <= norm)) norm = t[i];  // NaN spreads
    return norm;
}

}  // namespace

double CholeskySolver::oneNorm(const double* ps, int n)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 ? symmetricOneNormAvx2(ps, n, _sums) : symmetricOneNormPlain(ps, n);
}

bool CholeskySolver::factorValues(double* a, int n, double norm, double minRcond)
{
    lapack_int ln = n;
    lapack_int info = 0;
    if (useBlockedCholesky(n)) {
        if (!blockedCholeskyLower(a, n)) return false;
    } else {
        LAPACK_dpotrf("L", &ln, a, &ln, &info);
        if (info != 0) return false;
    }
    static_assert(sizeof(lapack_int) == sizeof(int), "lapack_int is int");
    return estimateRcond(a, n, norm, _work, _iwork) >= minRcond;
}

bool CholeskySolver::factor(const Matrix& s, double minRcond)
{
    const lapack_int n = static_cast<lapack_int>(s.getNbRow());
    const std::size_t size = std::size_t(n) * n;
    const double* ps = s.data();
    const double norm = oneNorm(ps, n);
    if (!std::isfinite(norm)) return false;
    _factor.assign(ps, ps + size);
    return factorValues(_factor.data(), n, norm, minRcond);
}

bool CholeskySolver::solve(const Matrix& s, const Vector& b, Vector& x, double minRcond)
{
    const lapack_int n = static_cast<lapack_int>(s.getNbRow());
    if (n == 0) {
        x = Vector(0, Vector::ZERO);
        return true;
    }
    if (!factor(s, minRcond)) return false;
    Vector out(static_cast<unsigned int>(n), Vector::NO_INIT);
    std::copy(b.data(), b.data() + n, out.data());
    const lapack_int nrhs = 1;
    lapack_int info = 0;
    LAPACK_dpotrs("L", &n, &nrhs, _factor.data(), &n, out.data(), &n, &info);
    if (info != 0) return false;
    x = out;
    return true;
}

bool CholeskySolver::solveInPlace(Matrix& s, const Vector& b, Vector& x, double minRcond)
{
    const lapack_int n = static_cast<lapack_int>(s.getNbRow());
    if (n == 0) {
        x = Vector(0, Vector::ZERO);
        return true;
    }
    double* ps = s.data();
    const double norm = oneNorm(ps, n);
    if (!std::isfinite(norm)) return false;
    // The factor takes the diagonal and the upper triangle (the lower one,
    // column-major); the strict lower one keeps s, and the diagonal is kept
    // here, so that a failure gives s back as it was.
    _diagonal.resize(std::size_t(n));
    for (lapack_int i = 0; i < n; ++i) _diagonal[std::size_t(i)] = ps[std::size_t(i) * n + i];
    const auto restore = [&]() {
        for (lapack_int i = 0; i < n; ++i) {
            ps[std::size_t(i) * n + i] = _diagonal[std::size_t(i)];
            for (lapack_int j = i + 1; j < n; ++j)
                ps[std::size_t(i) * n + j] = ps[std::size_t(j) * n + i];
        }
    };
    if (!factorValues(ps, n, norm, minRcond)) {
        restore();
        return false;
    }
    Vector out(static_cast<unsigned int>(n), Vector::NO_INIT);
    std::copy(b.data(), b.data() + n, out.data());
    const lapack_int nrhs = 1;
    lapack_int info = 0;
    LAPACK_dpotrs("L", &n, &nrhs, ps, &n, out.data(), &n, &info);
    if (info != 0) {
        restore();
        return false;
    }
    x = out;
    return true;
}

bool CholeskySolver::invert(const Matrix& s, Matrix& inv, double minRcond)
{
    const lapack_int n = static_cast<lapack_int>(s.getNbRow());
    if (n == 0) return true;
    if (!factor(s, minRcond)) return false;
    lapack_int info = 0;
    LAPACK_dpotri("L", &n, _factor.data(), &n, &info);
    if (info != 0) return false;
    // The inverse is in the lower triangle (column-major), the upper one of
    // the row-major result: mirror it.
    double* pi = inv.data();
    for (lapack_int i = 0; i < n; ++i)
        for (lapack_int j = i; j < n; ++j) {
            const double v = _factor[std::size_t(i) * n + j];
            pi[std::size_t(i) * n + j] = v;
            pi[std::size_t(j) * n + i] = v;
        }
    return true;
}

}  // namespace opt
