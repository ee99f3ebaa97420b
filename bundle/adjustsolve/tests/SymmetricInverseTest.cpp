#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bundle/adjustsolve/SymmetricInverse.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"
#include "testing/TestSupport.h"

namespace {

// Symmetric m x m matrix Q diag(values) Q^T, Q a random rotation of the
// first `mixed` coordinates (all of them when 0): the others keep their
// values exactly, zeros included.
Matrix symmetricWith(const std::vector<double>& values, unsigned int seed, unsigned int mixed)
{
    const unsigned int m = static_cast<unsigned int>(values.size());
    const unsigned int k = mixed == 0 ? m : mixed;
    std::mt19937 gen(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    Matrix a(k, k, Matrix::ZERO);
    for (unsigned int i = 0; i < k; ++i)
        for (unsigned int j = 0; j < k; ++j) a[i][j] = gauss(gen);
    Matrix qk(k, k, Matrix::ZERO), r(k, k, Matrix::ZERO);
    qr(a, qk, r);
    Matrix q(m, m, Matrix::IDENTITY);
    for (unsigned int i = 0; i < k; ++i)
        for (unsigned int j = 0; j < k; ++j) q[i][j] = qk[i][j];
    Matrix s(m, m, Matrix::ZERO);
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int j = 0; j < m; ++j) {
            double t = 0.0;
            for (unsigned int k = 0; k < m; ++k) t += q[i][k] * values[k] * q[j][k];
            s[i][j] = t;
        }
    for (unsigned int i = 0; i < m; ++i)
        for (unsigned int j = 0; j < i; ++j) s[i][j] = s[j][i];
    return s;
}

// solveInPlace on a copy of s: the x of solve bit for bit where it solves;
// where it does not, the copy as s was and its x untouched.
void expectInPlaceSolveAgrees(opt::CholeskySolver& solver, const Matrix& s, const Vector& b,
                              const Vector& x, double minRcond, bool solves)
{
    const unsigned int m = s.getNbRow();
    Matrix work(m, m, Matrix::NO_INIT);
    std::copy(s.data(), s.data() + std::size_t(m) * m, work.data());
    Vector y(m, Vector::ZERO);
    if (m > 0) y[0] = 42.0;
    ASSERT_EQ(solver.solveInPlace(work, b, y, minRcond), solves);
    if (solves) {
        for (unsigned int i = 0; i < m; ++i) EXPECT_EQ(y[i], x[i]) << i;
        return;
    }
    if (m > 0) {
        EXPECT_EQ(y[0], 42.0);
    }
    for (std::size_t i = 0; i < std::size_t(m) * m; ++i)
        EXPECT_TRUE(work.data()[i] == s.data()[i] ||
                    (std::isnan(work.data()[i]) && std::isnan(s.data()[i])))
            << i;
}

}  // namespace

// Against the SVD pseudo-inverse, in both forms of the cut: definite,
// indefinite, rank-deficient and badly conditioned matrices. Elements agree
// to the accuracy the conditioning allows (100 cond eps of the largest).
TEST(SymmetricInverse, MatchesTheSvdPseudoInverse)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        unsigned int mixed;
        double ratio;
        unsigned int count;
        double cond;  // of the part that is kept
    };
    const std::vector<double> defect6 = {5, 4, 3, 2, 1.5, 1, 0.5, 1e-17, -2e-17, 0, 0, 0, 0, 0};
    const Case cases[] = {
        {"definite, ratio", {9, 4, 2, 1, 0.5, 0.25}, 0, -1.0, 0, 36},
        {"indefinite, ratio", {3, -2, 1, -0.5, 7}, 0, -1.0, 0, 14},
        {"rank two of five, ratio", {3, 2, 0, 0, 0}, 2, -1.0, 0, 1.5},
        {"badly conditioned, ratio", {1e4, 1, 1e-2, 1e-4}, 0, -1.0, 0, 1e8},
        {"definite, full rank", {9, 4, 2, 1, 0.5, 0.25}, 0, 0.0, 0, 36},
        {"seven null values, count 7", defect6, 0, 0.0, 7, 10},
        {"count 6", {6, 5, 4, 3, 2, 1, 0.1, 0.01}, 0, 0.0, 6, 6},
    };
    unsigned int seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix s = symmetricWith(c.values, seed++, c.mixed);
        const unsigned int m = s.getNbRow();
        Matrix fast(m, m, Matrix::ZERO), ref(m, m, Matrix::ZERO);
        unsigned int rank = 0, refRank = 0;
        double cond = 0.0;
        ASSERT_TRUE(opt::symmetricPseudoInverse(s, fast, rank, c.ratio, c.count));
        if (c.count > 0 || c.ratio == 0.0)
            ASSERT_TRUE(svdInverse(s, ref, refRank, cond, c.count));
        else
            ASSERT_TRUE(svdInverse(s, ref, refRank, cond, c.ratio));
        EXPECT_EQ(rank, refRank);
        double scale = 0.0;
        for (unsigned int i = 0; i < m * m; ++i) scale = std::max(scale, std::fabs(ref.data()[i]));
        for (unsigned int i = 0; i < m; ++i)
            for (unsigned int j = 0; j < m; ++j) {
                EXPECT_NEAR(fast[i][j], ref[i][j], 100 * c.cond * 2.2e-16 * scale)
                    << i << ", " << j;
                EXPECT_EQ(fast[i][j], fast[j][i]);
            }
    }

    Matrix empty, none;
    unsigned int rank = 5;
    EXPECT_TRUE(opt::symmetricPseudoInverse(empty, none, rank, -1.0, 0));
    EXPECT_EQ(rank, 0u);
    Matrix two(2, 2, Matrix::IDENTITY), inv(2, 2, Matrix::ZERO);
    testsupport::expectError<MathError>(
        [&] { opt::symmetricPseudoInverse(two, inv, rank, 0.0, 3); },
        "Invalid nbThresholdedValues, value greater than vector s size");
}

// The Cholesky solve and inverse against the pseudo-inverse: taken for
// definite matrices well inside the condition bound, refused (the output left
// as it was) for indefinite, singular, badly conditioned and non-finite ones.
TEST(SymmetricInverse, CholeskySolveOnlyWhereThePseudoInverseCutsNothing)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        bool solves;
    };
    const Case cases[] = {
        {"definite", {9, 4, 2, 1, 0.5, 0.25}, true},
        {"definite, condition 1e6", {1, 0.3, 1e-6}, true},
        {"indefinite", {3, -2, 1, 7}, false},
        {"semidefinite", {3, 2, 1, 0}, false},
        {"condition 1e12", {1, 0.5, 1e-12}, false},
        {"below the ratio cut", {1, 0.5, 1e-17}, false},
    };
    const double minRcond = 1e-9;
    unsigned int seed = 11;
    opt::CholeskySolver solver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix s = symmetricWith(c.values, seed++, 0);
        const unsigned int m = s.getNbRow();
        Vector b(m, Vector::NO_INIT);
        for (unsigned int i = 0; i < m; ++i) b[i] = 1.0 + i;
        Vector x(m, Vector::ZERO);
        x[0] = 42.0;
        ASSERT_EQ(solver.solve(s, b, x, minRcond), c.solves);
        expectInPlaceSolveAgrees(solver, s, b, x, minRcond, c.solves);
        Matrix chol(m, m, Matrix::ZERO);
        chol[0][0] = 42.0;
        ASSERT_EQ(solver.invert(s, chol, minRcond), c.solves);
        if (!c.solves) {
            EXPECT_EQ(x[0], 42.0);
            EXPECT_EQ(chol[0][0], 42.0);
            continue;
        }
        Matrix inv(m, m, Matrix::ZERO);
        unsigned int rank = 0;
        ASSERT_TRUE(opt::symmetricPseudoInverse(s, inv, rank, -1.0, 0));
        EXPECT_EQ(rank, m);
        const Vector ref = inv * b;
        double scale = 0.0, invScale = 0.0;
        for (unsigned int i = 0; i < m; ++i) scale = std::max(scale, std::fabs(ref[i]));
        for (unsigned int i = 0; i < m * m; ++i)
            invScale = std::max(invScale, std::fabs(inv.data()[i]));
        const double cond = *std::max_element(c.values.begin(), c.values.end()) /
                            *std::min_element(c.values.begin(), c.values.end());
        for (unsigned int i = 0; i < m; ++i) {
            EXPECT_NEAR(x[i], ref[i], 100 * cond * 2.2e-16 * scale) << i;
            for (unsigned int j = 0; j < m; ++j) {
                EXPECT_NEAR(chol[i][j], inv[i][j], 100 * cond * 2.2e-16 * invScale)
                    << i << ", " << j;
                EXPECT_EQ(chol[i][j], chol[j][i]);
            }
        }
    }

    // Non-finite elements, and the empty system.
    Matrix bad = symmetricWith({2, 1}, 3, 0);
    bad[0][1] = bad[1][0] = std::nan("");
    Vector x(2, Vector::ZERO), b(2, Vector::ZERO);
    EXPECT_FALSE(solver.solve(bad, b, x, minRcond));
    bad[0][1] = bad[1][0] = HUGE_VAL;
    EXPECT_FALSE(solver.solve(bad, b, x, minRcond));
    Matrix empty;
    Vector none, out;
    EXPECT_TRUE(solver.solve(empty, none, out, minRcond));
    EXPECT_EQ(out.size(), 0u);
}

// The blocked factor of large systems against LAPACK's dpotrf: the same lower
// triangle to rounding (sizes on and off the kernel's tiles and panels), the
// upper part untouched, and the same refusal of a matrix that is not
// positive definite; a large system solves through CholeskySolver.
TEST(CholeskySolver, BlockedFactorOfLargeSystemsMatchesLapack)
{
    std::mt19937 gen(174);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (const int n : {256, 300, 389}) {
        SCOPED_TRACE(n);
        // s = a a^T + n I, column-major (symmetric: either order).
        std::vector<double> a(std::size_t(n) * n), s(std::size_t(n) * n);
        for (double& v : a) v = gauss(gen);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j) {
                double t = i == j ? n : 0.0;
                for (int k = 0; k < n; ++k) t += a[std::size_t(i) * n + k] * a[std::size_t(j) * n + k];
                s[std::size_t(i) * n + j] = s[std::size_t(j) * n + i] = t;
            }
        std::vector<double> blocked = s, lapack = s;
        const double marker = -7.0;
        blocked[std::size_t(n - 1) * n] = lapack[std::size_t(n - 1) * n] = marker;  // (0, n-1), upper
        ASSERT_TRUE(opt::choleskyFactorForTest(blocked.data(), n, true));
        ASSERT_TRUE(opt::choleskyFactorForTest(lapack.data(), n, false));
        double worst = 0.0;
        for (int j = 0; j < n; ++j)
            for (int i = j; i < n; ++i) {
                const std::size_t at = std::size_t(j) * n + i;
                worst = std::max(worst, std::fabs(blocked[at] - lapack[at]) /
                                            std::sqrt(std::fabs(lapack[std::size_t(j) * n + j])));
            }
        EXPECT_LT(worst, 1e-12);
        EXPECT_EQ(blocked[std::size_t(n - 1) * n], marker);

        std::vector<double> indefinite = s;
        indefinite[std::size_t(n / 2) * n + n / 2] = -1.0;
        EXPECT_FALSE(opt::choleskyFactorForTest(indefinite.data(), n, true));
        indefinite = s;
        indefinite[std::size_t(n / 2) * n + n / 2] = -1.0;
        EXPECT_FALSE(opt::choleskyFactorForTest(indefinite.data(), n, false));

        Matrix m(static_cast<unsigned int>(n), static_cast<unsigned int>(n), Matrix::NO_INIT);
        std::copy(s.begin(), s.end(), m.data());
        Vector b(static_cast<unsigned int>(n), Vector::NO_INIT);
        for (int i = 0; i < n; ++i) b[static_cast<unsigned int>(i)] = std::sin(i + 1.0);
        Vector x(static_cast<unsigned int>(n), Vector::ZERO);
        opt::CholeskySolver solver;
        ASSERT_TRUE(solver.solve(m, b, x, 1e-12));
        expectInPlaceSolveAgrees(solver, m, b, x, 1e-12, true);
        Matrix bad = m;
        bad[static_cast<unsigned int>(n / 2)][static_cast<unsigned int>(n / 2)] = -1.0;
        expectInPlaceSolveAgrees(solver, bad, b, x, 1e-12, false);
        double residual = 0.0, scale = 0.0;
        for (int i = 0; i < n; ++i) {
            double t = -b[static_cast<unsigned int>(i)];
            for (int j = 0; j < n; ++j) t += s[std::size_t(i) * n + j] * x[static_cast<unsigned int>(j)];
            residual = std::max(residual, std::fabs(t));
            scale = std::max(scale, std::fabs(b[static_cast<unsigned int>(i)]));
        }
        EXPECT_LT(residual, 1e-12 * scale * n);
    }
}

// The condition estimate of the solver against LAPACK's dpocon on the same
// factors: the same estimate to rounding, from well conditioned to beyond the
// ratio cut, on sizes below and above the blocked factor's, so that the
// Cholesky-or-pseudo-inverse choice is the one dpocon would make.
TEST(CholeskySolver, ConditionEstimateIsLapacks)
{
    unsigned int seed = 5;
    for (const int n : {1, 2, 7, 40, 300}) {
        for (const double cond : {1.0, 1e3, 1e8, 1e12, 1e17}) {
            SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(n) + ", condition " +
                         std::to_string(cond));
            std::vector<double> values(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                values[std::size_t(i)] = n == 1 ? 1.0 : std::pow(cond, -double(i) / (n - 1));
            const Matrix s = symmetricWith(values, seed++, 0);
            std::vector<double> factor(s.data(), s.data() + std::size_t(n) * n);
            double norm = 0.0;
            for (int i = 0; i < n; ++i) {
                double t = 0.0;
                for (int j = 0; j < n; ++j) t += std::fabs(factor[std::size_t(i) * n + j]);
                norm = std::max(norm, t);
            }
            if (!opt::choleskyFactorForTest(factor.data(), n, n >= 256)) {
                EXPECT_GT(cond, 1e15);  // only beyond the ratio cut
                continue;
            }
            const double ours = opt::choleskyRcondForTest(factor.data(), n, norm, false);
            const double lapack = opt::choleskyRcondForTest(factor.data(), n, norm, true);
            ASSERT_GT(lapack, 0.0);
            EXPECT_NEAR(ours, lapack, 1e-6 * lapack);
            EXPECT_EQ(ours >= 1e-9, lapack >= 1e-9);
        }
    }
}
