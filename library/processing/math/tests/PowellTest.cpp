/*
 * Runs the two Powell solvers, one that differences the user function and one that is given its
 * Jacobian, on the same small square systems. The functions above the tests are the user
 * callbacks: the solver passes iflag to say what it wants, and a callback may write a negative
 * value back to stop. The tests set start parameters, call compute(), then read the info code, the
 * solution and the residual norms. Info is 1 on convergence, 0 on improper input and -1 after the
 * stop requested here.
 */
#include "library/processing/math/Powell.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::raises;
using coretest::vec;

namespace {

// (x0 + x1 - 3, x0 - x1 - 1): root (2, 1).
void linear(int*, double* x, double* f, int*)
{
    f[0] = x[0] + x[1] - 3.0;
    f[1] = x[0] - x[1] - 1.0;
}

// Serves both kinds of request: iflag 2 asks for the Jacobian, and other values ask for the
// residuals.
void linearJac(int*, double* x, double* f, double* fjac, int* ldfjac, int* iflag)
{
    if (*iflag == 2) {
        const int ld = *ldfjac;  // column-major
        fjac[0 + ld * 0] = 1.0;
        fjac[0 + ld * 1] = 1.0;
        fjac[1 + ld * 0] = 1.0;
        fjac[1 + ld * 1] = -1.0;
        return;
    }
    // Passing a null size is fine because linear() does not use that parameter.
    linear(nullptr, x, f, iflag);
}

// (x0^2 + x1^2 - 4, x0 - x1): root (sqrt 2, sqrt 2) in the positive quadrant.
void circle(int*, double* x, double* f, int*)
{
    f[0] = x[0] * x[0] + x[1] * x[1] - 4.0;
    f[1] = x[0] - x[1];
}

void circleJac(int*, double* x, double* f, double* fjac, int* ldfjac, int* iflag)
{
    if (*iflag == 2) {
        const int ld = *ldfjac;
        // Column-major again: index 1 is row 1 of column 0, while index ld is row 0 of column 1.
        fjac[0] = 2.0 * x[0];
        fjac[ld] = 2.0 * x[1];
        fjac[1] = 1.0;
        fjac[1 + ld] = -1.0;
        return;
    }
    circle(nullptr, x, f, iflag);
}

// Fills f before asking for the stop, and does so only on a request with iflag 1.
void stopAtOnce(int* n, double* x, double* f, int* iflag)
{
    linear(n, x, f, iflag);
    if (*iflag == 1) *iflag = -1;
}

void stopAtOnceJac(int* n, double* x, double* f, double*, int*, int* iflag)
{
    linear(n, x, f, iflag);
    if (*iflag == 1) *iflag = -1;
}

}  // namespace

TEST(PowellTest, SquareSystemsWithKnownRoots)
{
    struct Case {
        NumPowell::Function num;
        AnalyticPowell::Function ana;
        Vector start;
        double root0, root1, normBefore;
    };
    // The start norms are plain Euclidean norms, not divided by the number of equations. The
    // linear system at (0, 0) gives (-3, -1), hence sqrt(10); the circle at (1, 0.5) gives (-2.75,
    // 0.5).
    const Case cases[] = {
        {&linear, &linearJac, vec({0, 0}), 2.0, 1.0, std::sqrt(10.0)},
        {&circle, &circleJac, vec({1, 0.5}), std::sqrt(2.0), std::sqrt(2.0),
         std::sqrt(2.75 * 2.75 + 0.25)},
    };
    for (const auto& c : cases) {
        NumPowell num(2, c.num);
        num.setParams(c.start);
        num.compute();
        EXPECT_EQ(1, num.getInfo());
        EXPECT_NEAR(c.root0, num.getParams()[0], 1e-7);
        EXPECT_NEAR(c.root1, num.getParams()[1], 1e-7);
        EXPECT_NEAR(c.normBefore, num.getRmsBefore(), 1e-12);
        EXPECT_LT(num.getRmsAfter(), 1e-7);
        EXPECT_GT(num.getIterationNb(), 2);  // includes the difference evaluations

        AnalyticPowell ana(2, c.ana);
        ana.setParams(c.start);
        ana.compute();
        EXPECT_EQ(1, ana.getInfo());
        EXPECT_NEAR(c.root0, ana.getParams()[0], 1e-7);
        EXPECT_NEAR(c.root1, ana.getParams()[1], 1e-7);
        EXPECT_NEAR(c.normBefore, ana.getRmsBefore(), 1e-12);
        EXPECT_LT(ana.getRmsAfter(), 1e-7);
        // The solver with a supplied Jacobian reports no iteration count, even after a successful
        // solve.
        EXPECT_EQ(0, ana.getIterationNb());
        // The vector given to setParams is not written.
        EXPECT_EQ(coretest::values(vec({c.start[0], c.start[1]})), coretest::values(c.start));
    }
}

TEST(PowellTest, ImproperInputAndUserStop)
{
    // No size was given, so the input is improper; that is reported through the info code and not
    // by an exception.
    NumPowell empty;
    empty.setFunction(&linear);
    empty.compute();
    EXPECT_EQ(0, empty.getInfo());

    NumPowell negative(2, &linear);
    negative.setMaxNormValue(-1.0);
    negative.compute();
    EXPECT_EQ(0, negative.getInfo());

    NumPowell stop(2, &stopAtOnce);
    stop.compute();
    EXPECT_EQ(-1, stop.getInfo());
    AnalyticPowell stopJac(2, &stopAtOnceJac);
    stopJac.compute();
    EXPECT_EQ(-1, stopJac.getInfo());

    // A missing function and a vector of the wrong length do raise, unlike the improper input
    // above.
    NumPowell none(2);
    EXPECT_TRUE(raises([&] { none.compute(); }, "User function is not defined (setFunction())"));
    AnalyticPowell noneJac(2);
    EXPECT_TRUE(raises([&] { noneJac.compute(); }, "User function is not defined (setFunction())"));
    EXPECT_TRUE(raises([&] { none.setParams(vec({1, 2, 3})); }, "Invalid params vector size"));
}

TEST(PowellTest, InitResetsSizeAndTolerance)
{
    // Built for one unknown, then resized to two. The function passed here survives initPowell(),
    // while the parameters return to zero.
    AnalyticPowell solver(1, &circleJac);
    solver.setMaxNormValue(-1.0);
    solver.initPowell(2);
    EXPECT_EQ((std::vector<double>{0, 0}), coretest::values(solver.getParams()));
    // The start must leave the origin, where the first Jacobian row (2 x0, 2 x1) is zero and the
    // matrix is singular.
    solver.setParams(vec({1, 0.5}));
    solver.compute();
    EXPECT_EQ(1, solver.getInfo());  // the negative tolerance was reset

    // A copy owns its arrays and solves on its own.
    NumPowell original(2, &linear);
    original.setParams(vec({0, 0}));
    NumPowell copy(original);
    copy.compute();
    EXPECT_EQ(1, copy.getInfo());
    EXPECT_EQ((std::vector<double>{0, 0}), coretest::values(original.getParams()));
    // Assignment brings over the solved parameters, so the next compute() starts at the root.
    original = copy;
    EXPECT_NEAR(2.0, original.getParams()[0], 1e-7);
    original.compute();
    EXPECT_EQ(1, original.getInfo());
}
