/*
 * Compares LMSmall with LMMinPack, run on equal problems, and checks that both take the same path
 * to the same result. solveSmall drives either solver and gathers its results in a SmallOutcome;
 * the problems are a spot model on a pixel grid, Rosenbrock and affine systems with badly scaled
 * or dependent columns. The replaced operator new counts allocations on a thread that has set its
 * flag, which shows that a solve with buffers already sized allocates nothing. The last tests
 * require equality to the bit, between two ways to get the RMS and between wide and narrow sums.
 */
#include "library/processing/math/LMSmall.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/tests/CoreTestSupport.h"
#include "library/processing/math/tests/LMTestProblems.h"

using coretest::mat;
using coretest::vec;

namespace {

// The count is shared by the whole program but the flag belongs to a thread, so allocations on
// other threads do not disturb a measurement.
std::atomic<long> g_smallNews{0};
thread_local bool t_countSmallNews = false;

}  // namespace

// Counts the allocations of this binary's thread while t_countSmallNews is set.
void* operator new(std::size_t size)
{
    if (t_countSmallNews) ++g_smallNews;
    // malloc may return null for a size of zero, while operator new must return a valid pointer;
    // one byte is requested instead.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Memory from the operator new above comes from malloc, so it has to go back through free, in this
// form and in the sized one.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// b + a exp(-((x - cx)^2 / sx^2 + (y - cy)^2 / sy^2) / 2) + c (x - cx) over a
// w x w grid of pixels, minus an image of the same model at true parameters
// with a deterministic ripple: a spot fit of the size the localizer runs.
// The last parameter c is optional (n = 6 or 7).
class SmallSpot : public CostFun {
public:
    // Makes the image with the same model the residuals use, so a ripple of 0 gives residuals of
    // exactly zero at the true parameters. truth needs at least n entries; with n = 6 its seventh
    // is ignored.
    SmallSpot(int w, const std::vector<double>& truth, double ripple, unsigned int n) : _w(w), _n(n)
    {
        initCostFun(static_cast<unsigned int>(w * w), n);
        Vector t(n);
        for (unsigned int i = 0; i < n; ++i) t[i] = truth[i];
        model(t, _image);
        // A sine of the pixel index instead of random noise: every instance built with the same
        // arguments has the same image, which the comparisons between runs rely on.
        for (std::size_t i = 0; i < _image.size(); ++i) _image[i] += ripple * std::sin(1.7 * i + 0.3);
    }

protected:
    void computeFunValue(const Vector& p) override
    {
        model(p, _g);
        for (std::size_t i = 0; i < _g.size(); ++i) _vFunValue[static_cast<unsigned int>(i)] = _g[i] - _image[i];
    }
    // Derivatives of the model alone, as the image is constant. At a pixel exactly on the centre,
    // dx = dy = 0 and e = 1, so the row is 1, 1, -c and then zeros.
    void computeAnaJacValue(const Vector& p) override
    {
        for (int y = 0; y < _w; ++y)
            for (int x = 0; x < _w; ++x) {
                // The same pixel order as in model; a different one would pair the derivatives
                // with the wrong residuals.
                const int r = y * _w + x;
                const double dx = (x - p[2]) / p[4], dy = (y - p[3]) / p[5];
                const double e = std::exp(-0.5 * (dx * dx + dy * dy));
                _mJacValue.at(r, 0) = 1.0;
                _mJacValue.at(r, 1) = e;
                // The centre cx appears in the exponential and in the slope term, and the latter
                // adds -c when there is a seventh parameter.
                _mJacValue.at(r, 2) = p[1] * e * dx / p[4] - (_n > 6 ? p[6] : 0.0);
                _mJacValue.at(r, 3) = p[1] * e * dy / p[5];
                _mJacValue.at(r, 4) = p[1] * e * dx * dx / p[4];
                _mJacValue.at(r, 5) = p[1] * e * dy * dy / p[5];
                if (_n > 6) _mJacValue.at(r, 6) = x - p[2];
            }
    }

private:
    void model(const Vector& p, std::vector<double>& g) const
    {
        // Allocates on the first evaluation and not after, as the size stays w * w. The allocation
        // test depends on this.
        g.resize(static_cast<std::size_t>(_w * _w));
        for (int y = 0; y < _w; ++y)
            for (int x = 0; x < _w; ++x) {
                const double dx = (x - p[2]) / p[4], dy = (y - p[3]) / p[5];
                g[static_cast<std::size_t>(y * _w + x)] = p[0] + p[1] * std::exp(-0.5 * (dx * dx + dy * dy)) +
                                                          (_n > 6 ? p[6] * (x - p[2]) : 0.0);
            }
    }
    int _w;
    unsigned int _n;
    std::vector<double> _image;
    std::vector<double> _g;  // the model of one evaluation
};

Vector onesOf(unsigned int n)
{
    Vector v(n);
    for (unsigned int i = 0; i < n; ++i) v[i] = 1.0;
    return v;
}

// Filled by position in solveSmall, so the order of the members must match the list there.
struct SmallOutcome {
    Vector solution;
    Matrix cov;
    unsigned int rank = 0, iterations = 0;
    LMSolver::EndFlag flag = LMSolver::EndError;
    std::string reason;
    double rmsAfter = 0.0, seuwAfter = 0.0;
};

SmallOutcome solveSmall(LMMinPack& solver, CostFun& f, const Vector& start, unsigned int maxIter)
{
    // 0 means leave the solver's own limit alone, so a real limit of 0 cannot be requested through
    // this function.
    if (maxIter > 0) solver.setNbMaxIter(maxIter);
    solver.setCostFun(&f);
    solver.setInitVecSol(start);
    solver.solve();
    return {solver.getVecSol(), solver.getCov(),       solver.getJacRank(), solver.getNbIter(),
            solver.getEndFlag(), solver.getEndReason(), solver.getRMSAfter(), solver.getSEUWAfter()};
}

// A matrix whose columns have norms spread over decades and, with dep > 0,
// a last column equal to the first plus dep times a unit-norm other column.
Matrix spreadColumns(int m, int n, double dep)
{
    Matrix A = coretest::sample(m, n, 0.4);
    // Columns are multiplied by 1, 10, 100 and again 1, 10, 100, which spreads the entries of J^T
    // J over four decades.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i) A.at(i, j) *= std::pow(10.0, j % 3);
    // Replaces the last column after the scaling. With dep = 0 it is an exact copy of the first
    // and the rank drops by one; with 1e-6 the two barely differ; a negative dep leaves the matrix
    // as scaled.
    if (dep >= 0.0)
        for (int i = 0; i < m; ++i) A.at(i, n - 1) = A.at(i, 0) + dep * std::cos(0.7 * i);
    return A;
}

// One problem for both solvers. make builds a new cost function at each call, so neither run can
// see state left by the other.
struct SmallCase {
    const char* name;
    std::function<std::unique_ptr<CostFun>()> make;
    Vector start;
    unsigned int maxIter;  // 0: the default limit
    bool expectQR;         // the Jacobian is too close to rank-deficient for the normal equations
};

}  // namespace

// The same run as lmder's, step for step: end point, covariance, rank,
// iterations and end reason agree to rounding.
TEST(LMSmallTest, FollowsLmderOnEveryKindOfProblem)
{
    const std::vector<double> spot = {20.0, 180.0, 7.3, 6.6, 1.6, 2.1, 0.8};
    // Covers normal ends, a limit that cuts the run short, bad scaling, columns nearly or fully
    // dependent, and nine parameters.
    const SmallCase cases[] = {
        {"Rosenbrock", [] { return std::make_unique<lmtest::Rosenbrock>(); }, vec({-1.2, 1.0}), 0, false},
        {"spot, 6 parameters, exact",
         [&] { return std::make_unique<SmallSpot>(15, spot, 0.0, 6u); },
         vec({10.0, 150.0, 7.0, 7.0, 1.2, 1.2}), 30, false},
        {"spot, 7 parameters, rippled",
         [&] { return std::make_unique<SmallSpot>(21, spot, 3.0, 7u); },
         vec({15.0, 160.0, 10.0, 10.0, 2.0, 2.0, 0.0}), 30, false},
        {"spot, iteration limit",
         [&] { return std::make_unique<SmallSpot>(21, spot, 3.0, 7u); },
         vec({15.0, 160.0, 10.0, 10.0, 2.0, 2.0, 0.0}), 4, false},
        {"affine, column norms over decades",
         [] {
             const Matrix A = spreadColumns(20, 8, -1.0);
             Vector b(20);
             for (unsigned int i = 0; i < 20; ++i) b[i] = std::sin(0.5 * i);
             return std::make_unique<lmtest::Affine>(A, b);
         },
         Vector(8), 0, false},
        {"affine, nearly dependent columns",
         [] { return std::make_unique<lmtest::Affine>(spreadColumns(20, 5, 1e-6), onesOf(20)); }, Vector(5), 0,
         true},
        {"affine, dependent columns",
         [] { return std::make_unique<lmtest::Affine>(spreadColumns(20, 5, 0.0), onesOf(20)); }, Vector(5), 0,
         true},
        {"affine, nine parameters (LMMinPack's own run)",
         [] { return std::make_unique<lmtest::Affine>(spreadColumns(20, 9, -1.0), onesOf(20)); }, Vector(9), 0,
         false},
    };
    for (const SmallCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto f1 = c.make();
        auto f2 = c.make();
        LMMinPack reference;
        LMSmall small;
        const SmallOutcome a = solveSmall(reference, *f1, c.start, c.maxIter);
        const SmallOutcome b = solveSmall(small, *f2, c.start, c.maxIter);
        EXPECT_EQ(a.reason, b.reason);
        EXPECT_EQ(a.flag, b.flag);
        EXPECT_EQ(a.iterations, b.iterations);
        EXPECT_EQ(a.rank, b.rank);
        // Tells which way the steps were computed: a QR iteration must occur for the two cases
        // with dependent columns and in no other case, although the results agree either way.
        EXPECT_EQ(c.expectQR, small.getNbQRIterations() > 0);
        // The loop below indexes both vectors by the size of the first, so a mismatch has to end
        // the test.
        ASSERT_EQ(a.solution.size(), b.solution.size());
        for (unsigned int i = 0; i < a.solution.size(); ++i)
            EXPECT_NEAR(a.solution[i], b.solution[i], 1e-7 * (1.0 + std::fabs(a.solution[i]))) << i;
        // The tolerance follows the largest entry, since a parameter whose column is 100 times
        // larger has a variance 10^4 times smaller. Differences in the small entries are therefore
        // weighed against the large ones.
        double covScale = 0.0;
        for (int i = 0; i < a.cov.getRow(); ++i)
            for (int j = 0; j < a.cov.getCol(); ++j) covScale = std::max(covScale, std::fabs(a.cov.at(i, j)));
        EXPECT_LE(coretest::maxDiff(a.cov, b.cov), 1e-6 * covScale);
        EXPECT_NEAR(a.rmsAfter, b.rmsAfter, 1e-9 * (1.0 + a.rmsAfter));
        EXPECT_NEAR(a.seuwAfter, b.seuwAfter, 1e-9 * (1.0 + std::fabs(a.seuwAfter)));
    }
}

TEST(LMSmallTest, EndsOfARunAsLmder)
{
    {  // at an exact solution
        const Matrix A = spreadColumns(6, 2, -1.0);
        const Vector x = vec({0.5, -2.0});
        // The right side is the same product A x that the residuals subtract, so the start is an
        // exact solution.
        lmtest::Affine f(A, A * x);
        LMSmall solver;
        const SmallOutcome r = solveSmall(solver, f, x, 0);
        EXPECT_EQ("Null residuals on last iteration", r.reason);
        EXPECT_EQ(LMSolver::EndNormal, r.flag);
        EXPECT_EQ(coretest::values(x), coretest::values(r.solution));
    }
    {  // no evaluation allowed
        lmtest::Rosenbrock f;
        LMSmall solver;
        solver.setCostFun(&f);
        // Set directly, because solveSmall takes 0 as a request for the default.
        solver.setNbMaxIter(0);
        solver.setInitVecSol(vec({-1.2, 1.0}));
        solver.solve();
        EXPECT_EQ("Improper input parameters", solver.getEndReason());
        EXPECT_EQ(LMSolver::EndError, solver.getEndFlag());
        EXPECT_EQ(coretest::values(Matrix(2, 2)), coretest::values(solver.getCov()));
        EXPECT_EQ(0u, solver.getJacRank());
    }
    {  // the callback stops the run: the covariance is that of its last Jacobian
        lmtest::Rosenbrock f;
        LMMinPack reference;
        LMSmall solver;
        // The cast gives both list elements one type; a braced list of two different pointer types
        // would not compile. The runs follow one another, so they can share f.
        for (LMMinPack* s : {&reference, static_cast<LMMinPack*>(&solver)}) {
            s->setCostFun(&f);
            // True at iteration 1 and false at 2, so both solvers stop at the same point, well
            // before convergence, where a covariance taken from another Jacobian would show.
            s->setCallBackFcn([](const LMSolver& l) { return l.getNbIter() < 2; });
            s->setInitVecSol(vec({-1.2, 1.0}));
            s->solve();
        }
        EXPECT_EQ(LMSolver::EndUser, solver.getEndFlag());
        EXPECT_EQ(2u, solver.getNbIter());
        EXPECT_LE(coretest::maxDiff(reference.getVecSol(), solver.getVecSol()), 1e-12);
        EXPECT_LE(coretest::maxDiff(reference.getCov(), solver.getCov()), 1e-9);
    }
}

TEST(LMSmallTest, AnErrorOfTheCostFunctionLeavesTheSolve)
{
    lmtest::Affine f(spreadColumns(10, 3, -1.0), onesOf(10));
    LMSmall solver;
    solver.setCostFun(&f);
    // The callback arms the error, so it is thrown by an evaluation inside the iterations and not
    // by the first one. A lambda without captures is used because the solver takes a plain
    // function, and f arrives through the callback argument.
    solver.setCallBackFcn([](const LMSolver& s) {
        static_cast<lmtest::Affine*>(s.getCallBackArg())->throwAtNextEvaluation = true;
        return true;
    });
    solver.setCallBackArg(&f);
    solver.setInitVecSol(Vector(3));
    EXPECT_THROW(solver.solve(), std::runtime_error);
}

// Once its buffers have their sizes, a solve allocates nothing, however many
// iterations it takes.
TEST(LMSmallTest, ASolveOfKnownSizeAllocatesNothing)
{
    const std::vector<double> spot = {20.0, 180.0, 7.3, 6.6, 1.6, 2.1, 0.8};
    SmallSpot f(21, spot, 3.0, 7u);
    // One solver serves all the runs; a new one would have to size its buffers again.
    LMSmall solver;
    solver.setNbMaxIter(30);
    solver.setCostFun(&f);
    const log4cplus::LogLevel level = g_MathLogger.getLogLevel();
    // Building log text allocates, so messages below warning level are turned off while counting.
    // The old level is put back before the checks, for the tests that follow.
    g_MathLogger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    auto run = [&](const Vector& start) {
        // Done before the count is reset: copying the start is not part of the solve being
        // measured.
        solver.setInitVecSol(start);
        g_smallNews = 0;
        t_countSmallNews = true;
        solver.solve();
        t_countSmallNews = false;
        return std::make_pair(g_smallNews.load(), solver.getNbIter());
    };
    const Vector farStart = vec({15.0, 160.0, 10.0, 10.0, 2.0, 2.0, 0.0});
    const Vector nearStart = vec({20.0, 180.0, 7.3, 6.6, 1.6, 2.1, 0.8});
    // Its result is dropped on purpose: this run gives the buffers their sizes, and its
    // allocations are expected.
    run(farStart);
    const auto nearRun = run(nearStart);
    const auto farRun = run(farStart);
    g_MathLogger.setLogLevel(level);
    // Makes the zeros below meaningful: the two runs differ in length, so an allocation per
    // iteration would show in the longer one at least.
    EXPECT_LT(nearRun.second, farRun.second);
    EXPECT_EQ(0, nearRun.first);
    EXPECT_EQ(0, farRun.first);
}

// A model whose RMS is that of its residuals lets the solver take the RMS
// from the residuals it holds: the same run to the last bit (end point, RMS
// and SEUW before and after, the RMS published at every iteration) with
// fewer evaluations (one per iteration and one before and after).
TEST(LMSmallTest, AnRmsOfResidualsIsTakenFromTheResidualsHeld)
{
    // Counts the evaluations of the residuals and leaves the model as it is, so the number tells
    // how often the solver really asked for them.
    struct Counted : SmallSpot {
        using SmallSpot::SmallSpot;
        int evaluations = 0;
        void computeFunValue(const Vector& p) override
        {
            ++evaluations;
            SmallSpot::computeFunValue(p);
        }
    };
    struct Run {
        Vector solution;
        double rms[2], seuw[2];
        unsigned int iterations;
        std::vector<double> published;
        int evaluations;
    };
    const std::vector<double> spot = {20.0, 180.0, 7.3, 6.6, 1.6, 2.1, 0.8};
    const Vector start = vec({15.0, 160.0, 10.0, 10.0, 2.0, 2.0, 0.0});
    const auto solve = [&](bool plain) {
        // The cost function and the solver are new for each run, so the flag is the sole
        // difference between the two.
        Counted f(21, spot, 3.0, 7u);
        f.setRmsOfResiduals(plain);
        LMSmall solver;
        Run run;
        solver.setCallBackArg(&run.published);
        solver.setCallBackFcn([](const LMSolver& s) {
            static_cast<std::vector<double>*>(s.getCallBackArg())->push_back(s.getCurRMS());
            return true;
        });
        solver.setNbMaxIter(30);
        solver.setCostFun(&f);
        solver.setInitVecSol(start);
        solver.solve();
        run.solution = solver.getVecSol();
        run.rms[0] = solver.getRMSBefore();
        run.rms[1] = solver.getRMSAfter();
        run.seuw[0] = solver.getSEUWBefore();
        run.seuw[1] = solver.getSEUWAfter();
        run.iterations = solver.getNbIter();
        run.evaluations = f.evaluations;
        return run;
    };
    const Run evaluated = solve(false), held = solve(true);
    // Several iterations are needed for the saving per iteration to stand apart from the fixed
    // saving of two.
    ASSERT_GT(evaluated.iterations, 2u);
    EXPECT_EQ(held.iterations, evaluated.iterations);
    for (unsigned int i = 0; i < 7; ++i) EXPECT_EQ(held.solution[i], evaluated.solution[i]) << i;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(held.rms[k], evaluated.rms[k]) << k;
        EXPECT_EQ(held.seuw[k], evaluated.seuw[k]) << k;
    }
    EXPECT_EQ(held.published, evaluated.published);
    EXPECT_EQ(held.published.size(), evaluated.iterations);
    // One evaluation less per iteration, and one less for each RMS before and after: a run of 10
    // iterations saves 12.
    EXPECT_EQ(held.evaluations, evaluated.evaluations - static_cast<int>(evaluated.iterations) - 2);
}

// The four-column sums are the two-column sums to the bit, for every
// parameter count and a row count that is no multiple of the vector widths.
TEST(LMSmallTest, WideNormalEquationsGiveTheNarrowBits)
{
    if (!lmsmall_detail::wideAvailable()) GTEST_SKIP() << "no AVX2 on this processor";
    // 37 is 4 * 9 + 1 and odd, so one row is left over after steps of four as well as of two.
    constexpr int kMax = LMSmall::kMaxParams, m = 37;
    for (int n = 1; n <= kMax; ++n) {
        std::vector<double> J(static_cast<std::size_t>(m * n)), f(m);
        unsigned seed = 12345u + static_cast<unsigned>(n);
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            // The shift keeps 24 bits and 16777216 is 2^24, so the values lie in [-500, 500). The
            // unsigned product wraps by definition, which gives the same numbers on every run.
            return (static_cast<double>(seed >> 8) / 16777216.0 - 0.5) * 1e3;
        };
        for (double& v : J) v = next();
        for (double& v : f) v = next();
        // Index 0 holds the narrow sums and index 1 the wide ones, both starting from zero.
        double A[2][kMax][kMax] = {}, g[2][kMax] = {};
        for (int wide = 0; wide < 2; ++wide)
            lmsmall_detail::normalEquations(J.data(), f.data(), m, n, A[wide], g[wide], wide != 0);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(g[1][i], g[0][i]) << "n " << n << " g " << i;
            // The upper triangle with its diagonal is compared, and equality is exact: both widths
            // must add the same products in an order that rounds alike.
            for (int j = i; j < n; ++j) EXPECT_EQ(A[1][i][j], A[0][i][j]) << "n " << n << " A " << i << j;
        }
        // And the sums are J^T J and J^T f.
        for (int i = 0; i < n; ++i)
            for (int j = i; j < n; ++j) {
                double s = 0.0;
                // A plain sum over the rows as reference. It may round differently, hence the
                // relative tolerance, with an absolute part for sums that nearly cancel.
                for (int r = 0; r < m; ++r) s += J[r * n + i] * J[r * n + j];
                EXPECT_NEAR(A[0][i][j], s, 1e-9 * std::fabs(s) + 1e-9);
            }
    }
}
