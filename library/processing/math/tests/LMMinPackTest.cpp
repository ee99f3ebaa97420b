/*
 * Checks LMMinPack on the Rosenbrock function and on affine problems whose solution, covariance
 * and RMS can be worked out by hand. A test passes the solver a pointer to a cost function, then a
 * starting vector, calls solve and reads the results; the misuse test pins the messages raised
 * when that order is broken. tallA and normalInverse supply the reference covariance,
 * recordAndMaybeStop stores what a callback sees, and CaptureAppender collects the text sent to
 * the shared g_MathLogger during one solve.
 */
#include "library/processing/math/LMMinPack.h"

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/tests/CoreTestSupport.h"
#include "library/processing/math/tests/LMTestProblems.h"

using coretest::mat;
using coretest::raises;
using coretest::vec;
using lmtest::Affine;
using lmtest::Rosenbrock;

namespace {

// Design matrix of a straight line through the abscissas 0 to 4: a column of ones and a column of
// positions. A^T A is ((5, 10), (10, 30)) with determinant 50, so its inverse is ((0.6, -0.2),
// (-0.2, 0.1)).
Matrix tallA()
{
    return mat(5, 2, {1, 0, 1, 1, 1, 2, 1, 3, 1, 4});
}

// (A^T A)^-1 of a two-column A, by the closed form of a 2 x 2 inverse.
Matrix normalInverse(const Matrix& A)
{
    const Matrix n = A.transpose() * A;
    // Divides the entries below, so the columns of A must be independent; a zero column would give
    // a division by zero.
    const double det = n.at(0, 0) * n.at(1, 1) - n.at(0, 1) * n.at(1, 0);
    return mat(2, 2, {n.at(1, 1) / det, -n.at(0, 1) / det, -n.at(1, 0) / det, n.at(0, 0) / det});
}

// Compares element by element within an absolute tolerance. Being a helper, it returns early on a
// size mismatch without ending the calling test, which goes on to its next check.
void expectNear(const Matrix& expected, const Matrix& actual, double tol)
{
    // The sizes are asserted first because the loops index both matrices with the bounds of the
    // expected one.
    ASSERT_EQ(expected.getRow(), actual.getRow());
    ASSERT_EQ(expected.getCol(), actual.getCol());
    for (int i = 0; i < expected.getRow(); ++i)
        for (int j = 0; j < expected.getCol(); ++j)
            EXPECT_NEAR(expected.at(i, j), actual.at(i, j), tol) << "(" << i << ", " << j << ")";
}

// Keeps the messages of a logger in memory. log4cplus needs destructorImpl called from the most
// derived destructor, while the overridden close can still be reached.
class CaptureAppender : public log4cplus::Appender {
public:
    ~CaptureAppender() override { destructorImpl(); }
    void close() override {}
    std::string text;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        // The bare message is stored without any layout, so a search sees no time or level; the
        // newline keeps two events from running together.
        text += event.getMessage() + "\n";
    }
};

}  // namespace

TEST(LMMinPackTest, RosenbrockFromTheClassicStart)
{
    Rosenbrock f;
    LMMinPack solver;
    solver.setCostFun(&f);
    const Vector start = vec({-1.2, 1.0});
    solver.setInitVecSol(start);
    solver.solve();

    EXPECT_EQ(LMSolver::EndNormal, solver.getEndFlag()) << solver.getEndReason();
    EXPECT_NEAR(1.0, solver.getVecSol()[0], 1e-7);
    EXPECT_NEAR(1.0, solver.getVecSol()[1], 1e-7);
    EXPECT_EQ((std::vector<double>{-1.2, 1.0}), coretest::values(start));  // caller's vector intact
    // At (-1.2, 1) the residuals are 10 (1 - 1.44) = -4.4 and 1 + 1.2 = 2.2, and the RMS divides
    // their sum of squares by the two equations.
    EXPECT_NEAR(std::sqrt(4.4 * 4.4 + 2.2 * 2.2) / std::sqrt(2.0), solver.getRMSBefore(), 1e-12);
    EXPECT_LT(solver.getRMSAfter(), 1e-7);
    // Two equations less two variables leave no degree of freedom to divide by, and -1 stands for
    // a SEUW that does not exist.
    EXPECT_EQ(-1.0, solver.getSEUWAfter());  // m = n
    // (J^T J)^-1 at the solution, J = ((-20, 10), (-1, 0)).
    expectNear(mat(2, 2, {1, 2, 2, 4.01}), solver.getCov(), 1e-4);
    EXPECT_EQ(2u, solver.getJacRank());
    EXPECT_EQ(-1.0, solver.getJacCond());
    EXPECT_GT(solver.getNbIter(), 1u);
}

// With residuals A x - b the optimum has a closed form: A^T b is (25.2, 70.9), and the inverse
// above turns it into (0.94, 2.05).
TEST(LMMinPackTest, AffineProblemGivesLeastSquaresAndItsCovariance)
{
    const Matrix A = tallA();
    const Vector b = vec({1.0, 2.9, 5.1, 7.0, 9.2});
    Affine f(A, b);
    LMMinPack solver;
    solver.setCostFun(&f);
    solver.setInitVecSol(vec({0.0, 0.0}));
    solver.solve();

    EXPECT_EQ(LMSolver::EndNormal, solver.getEndFlag()) << solver.getEndReason();
    const Matrix cov = normalInverse(A);
    // The covariance is the plain inverse of A^T A, not multiplied by the variance of the
    // residuals.
    expectNear(cov, solver.getCov(), 1e-12);
    const Vector expected = cov * (A.transpose() * b);
    EXPECT_NEAR(expected[0], solver.getVecSol()[0], 1e-9);
    EXPECT_NEAR(expected[1], solver.getVecSol()[1], 1e-9);
    const Vector r = A * solver.getVecSol() - b;
    // Five equations less two variables give the divisor 3. The residuals are recomputed here at
    // the returned solution, so this also ties the SEUW to that vector.
    EXPECT_NEAR(std::sqrt(r.dot(r) / 3.0), solver.getSEUWAfter(), 1e-12);
    EXPECT_LE(solver.getNbIter(), 5u);
}

// Builds b as A x, which is exact in binary for these values, so the first residuals are zero and
// not merely small.
TEST(LMMinPackTest, StartingAtAnExactSolution)
{
    struct Case {
        Matrix A;
        double seuwAfter;
    };
    // The square case has no degree of freedom left, hence a SEUW of -1 where the five by two case
    // gives 0.
    const Case cases[] = {{tallA(), 0.0}, {mat(2, 2, {2, 1, 1, 3}), -1.0}};
    for (const auto& c : cases) {
        const Vector x = vec({0.5, -2.0});
        Affine f(c.A, c.A * x);
        LMMinPack solver;
        solver.setCostFun(&f);
        solver.setInitVecSol(x);
        solver.solve();
        EXPECT_EQ("Null residuals on last iteration", solver.getEndReason());
        EXPECT_EQ(LMSolver::EndNormal, solver.getEndFlag());
        EXPECT_EQ(c.seuwAfter, solver.getSEUWAfter());
        // Exact equality: the starting vector must come back without even a rounding change.
        EXPECT_EQ(coretest::values(x), coretest::values(solver.getVecSol()));
    }
}

// A limit of 1 lets the run begin and ends it with a warning. A limit of 0 is rejected as an input
// error, yet solve returns normally and the getters still answer.
TEST(LMMinPackTest, EvaluationLimits)
{
    {
        Rosenbrock f;
        LMMinPack solver;
        solver.setNbMaxIter(1);
        solver.setCostFun(&f);
        solver.setInitVecSol(vec({-1.2, 1.0}));
        solver.solve();
        EXPECT_EQ("Number of calls to fcn has reached or exceeded max number of iterations",
                  solver.getEndReason());
        EXPECT_EQ(LMSolver::EndWarning, solver.getEndFlag());
    }
    {
        Rosenbrock f;
        LMMinPack solver;
        solver.setCostFun(&f);
        solver.setNbMaxIter(0);
        solver.setInitVecSol(vec({-1.2, 1.0}));
        solver.solve();
        EXPECT_EQ("Improper input parameters", solver.getEndReason());
        EXPECT_EQ(LMSolver::EndError, solver.getEndFlag());
        // After an input error the solution is the untouched start, the covariance is all zeros
        // and the rank is 0.
        EXPECT_EQ((std::vector<double>{-1.2, 1.0}), coretest::values(solver.getVecSol()));
        EXPECT_EQ(coretest::values(Matrix(2, 2)), coretest::values(solver.getCov()));
        EXPECT_EQ(0u, solver.getJacRank());
    }
}

TEST(LMMinPackTest, EvaluationLimitDefaultsToHundredPerParameterPlusOne)
{
    Rosenbrock f;
    LMMinPack solver;
    // The default depends on the number of parameters, so it cannot be given before a cost
    // function is set.
    EXPECT_TRUE(raises([&] { solver.getNbMaxIter(); }, "Set costFun before use"));
    solver.setCostFun(&f);
    // Two parameters: 100 * (2 + 1) = 300.
    EXPECT_EQ(300u, solver.getNbMaxIter());
    LMMinPack limited;
    // An explicit limit set before the cost function must survive setCostFun and not be replaced
    // by the default.
    limited.setNbMaxIter(50);
    limited.setCostFun(&f);
    EXPECT_EQ(50u, limited.getNbMaxIter());
}

namespace {

// What the callback saw, one entry per call in each vector. It reaches the callback through the
// solver's callback argument and must outlive the solve.
struct CallbackLog {
    std::vector<Vector> points;
    std::vector<double> rms;
    std::vector<unsigned> iterations;
    unsigned stopAt = 0;  // 0: never stop
};

bool recordAndMaybeStop(const LMSolver& solver)
{
    auto* log = static_cast<CallbackLog*>(solver.getCallBackArg());
    log->points.push_back(solver.getCurVec());  // kept copies must not change
    log->rms.push_back(solver.getCurRMS());
    log->iterations.push_back(solver.getNbIter());
    // The entry has already been added here, so stopAt = 1 returns false on the first call and
    // stopAt = 3 on the third.
    return log->stopAt == 0 || log->iterations.size() < log->stopAt;
}

}  // namespace

TEST(LMMinPackTest, CallbackSeesAcceptedPointsAndCanStop)
{
    Rosenbrock f;
    CallbackLog log;
    LMMinPack solver;
    solver.setCostFun(&f);
    solver.setCallBackFcn(&recordAndMaybeStop);
    solver.setCallBackArg(&log);
    solver.setInitVecSol(vec({-1.2, 1.0}));
    solver.solve();
    // One call per counted iteration. An assertion, since front and back below need a log that is
    // not empty.
    ASSERT_EQ(solver.getNbIter(), log.points.size());
    EXPECT_EQ((std::vector<double>{-1.2, 1.0}), coretest::values(log.points.front()));
    for (size_t i = 0; i < log.points.size(); ++i) {
        EXPECT_EQ(i + 1, log.iterations[i]);
        // Evaluating again at the stored points shows that the published RMS belongs to the
        // published vector, and that later iterations did not overwrite the copies.
        EXPECT_DOUBLE_EQ(f.getRMS(log.points[i]), log.rms[i]);
    }
    EXPECT_LT(log.rms.back(), log.rms.front());

    CallbackLog stopFirst;
    // Stopping at the first call leaves the solver at its start, where J is ((24, 10), (-1, 0)).
    // J^T J is then ((577, 240), (240, 100)) with determinant 100, which gives the covariance
    // expected at the end.
    stopFirst.stopAt = 1;
    LMMinPack stopped;
    stopped.setCostFun(&f);
    stopped.setCallBackFcn(&recordAndMaybeStop);
    stopped.setCallBackArg(&stopFirst);
    stopped.setInitVecSol(vec({-1.2, 1.0}));
    stopped.solve();
    EXPECT_EQ("User requests end of algorithm", stopped.getEndReason());
    EXPECT_EQ(LMSolver::EndUser, stopped.getEndFlag());
    EXPECT_EQ(1u, stopped.getNbIter());
    EXPECT_EQ((std::vector<double>{-1.2, 1.0}), coretest::values(stopped.getVecSol()));
    // The covariance comes from the factorisation of the starting Jacobian.
    expectNear(mat(2, 2, {1, -2.4, -2.4, 5.77}), stopped.getCov(), 1e-9);
}

TEST(LMMinPackTest, ParameterWithoutInfluenceHasNoVariance)
{
    // tallA with a zero column added: the third parameter never changes a residual, so J^T J is
    // singular and the rank is 2.
    const Matrix A = mat(5, 3, {1, 0, 0, 1, 1, 0, 1, 2, 0, 1, 3, 0, 1, 4, 0});
    Affine f(A, vec({1, 3, 5, 7, 9.5}));
    LMMinPack solver;
    solver.setCostFun(&f);
    solver.setInitVecSol(vec({0, 0, 3}));
    solver.solve();
    const Matrix& cov = solver.getCov();
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(0.0, cov.at(2, k));
        EXPECT_EQ(0.0, cov.at(k, 2));
    }
    // The other two parameters keep the covariance they would have if the third did not exist.
    expectNear(normalInverse(tallA()), cov(0, 0, 2, 2), 1e-12);
    EXPECT_EQ(2u, solver.getJacRank());
    // No step moves a parameter without influence, so it keeps its starting value exactly.
    EXPECT_EQ(3.0, solver.getVecSol()[2]);
}

// Walks through the states of a solver in order: nothing set, cost function set, start set, and
// each time calls what that state does not yet allow.
TEST(LMMinPackTest, MisuseIsRefused)
{
    Rosenbrock f;
    LMMinPack solver;
    EXPECT_TRUE(raises([&] { solver.solve(); }, "Set costFun and initVecSol before use"));
    EXPECT_TRUE(raises([&] { solver.setCostFun(nullptr); }, "Set costFun before use"));
    EXPECT_TRUE(raises([&] { solver.setInitVecSol(vec({1, 2})); }, "Set costFun before use"));
    EXPECT_TRUE(raises([&] { solver.getNbVariables(); }, "Set costFun before use"));
    EXPECT_TRUE(
        raises([&] { solver.setTolerance(-1e-9); }, "Invalid tolerance value, should be >=0"));
    EXPECT_TRUE(raises([&] { solver.setInitialStepBound(0.0); },
                       "Invalid initial step bound, must be > 0"));
    solver.setCostFun(&f);
    EXPECT_TRUE(raises([&] { solver.solve(); }, "Set costFun and initVecSol before use"));
    // The length is checked against the cost function, which is why that has to be set first.
    EXPECT_TRUE(raises([&] { solver.setInitVecSol(vec({1})); }, "Invalid params vector size"));
    solver.setInitVecSol(vec({1, 2}));
    EXPECT_TRUE(raises([&] { solver.getVecSol(); }, "Call solve before use"));
    EXPECT_TRUE(raises([&] { solver.getEndFlag(); }, "Call solve before use"));
    EXPECT_TRUE(raises([&] { solver.getNbIter(); }, "Call solve before use"));
    EXPECT_TRUE(raises([&] { solver.getCurVec(); },
                       "This method should only be called during optimisation process"));
    EXPECT_TRUE(raises([&] { solver.getCallBackArg(); },
                       "Can't acces CallBackArg outside of callback function"));

    // One equation for two variables. The setters accept it and solve refuses it.
    Affine wide(mat(1, 2, {1, 1}), vec({1}));
    LMMinPack underdetermined;
    underdetermined.setCostFun(&wide);
    underdetermined.setInitVecSol(vec({0, 0}));
    EXPECT_TRUE(
        raises([&] { underdetermined.solve(); },
               "Invalid optimisation probleme structure, nbVariables should be >= nbEquations"));
    // The refusal comes before the cost function is evaluated even once.
    EXPECT_EQ(0, wide.evaluations);

    // Never calls initCostFun, so its numbers of equations and variables are unknown and
    // setCostFun refuses it.
    class NoInit : public CostFun {
        void computeFunValue(const Vector&) override {}
    } noInit;
    EXPECT_TRUE(raises([&] { underdetermined.setCostFun(&noInit); }, "Call init before use"));
}

TEST(LMMinPackTest, SettingsAfterARunContinueFromTheSolution)
{
    Rosenbrock f;
    LMMinPack solver;
    solver.setCostFun(&f);
    solver.setNbMaxIter(3);
    solver.setInitVecSol(vec({-1.2, 1.0}));
    solver.solve();
    // Copied before the limit changes, because changing a setting withdraws the results of the
    // last run.
    const Vector first = solver.getVecSol();
    solver.setNbMaxIter(300);
    EXPECT_TRUE(raises([&] { solver.getVecSol(); }, "Call solve before use"));
    // No new start is given: the second run begins where the first one ended, as its RMS before
    // the solve shows.
    solver.solve();
    EXPECT_NE(coretest::values(first), coretest::values(solver.getVecSol()));
    EXPECT_NEAR(solver.getRMSAfter(), 0.0, 1e-7);
    EXPECT_DOUBLE_EQ(f.getRMS(first), solver.getRMSBefore());
}

TEST(LMMinPackTest, CostFunctionErrorsPropagate)
{
    Affine f(tallA(), vec({1, 2, 3, 4, 5}));
    LMMinPack solver;
    solver.setCostFun(&f);
    solver.setInitVecSol(vec({0, 0}));
    f.throwAtNextEvaluation = true;
    EXPECT_THROW(solver.solve(), std::runtime_error);
    // A failed solve drops the starting vector but keeps the cost function, so setting a new start
    // is enough to run again below.
    EXPECT_TRUE(raises([&] { solver.solve(); }, "Set costFun and initVecSol before use"));
    EXPECT_TRUE(raises([&] { solver.getVecSol(); }, "Call solve before use"));

    f.throwAtNextEvaluation = false;
    solver.setInitVecSol(vec({0, 0}));
    solver.solve();
    EXPECT_EQ(LMSolver::EndNormal, solver.getEndFlag());

    // An error in the middle of a run, after lmder started.
    struct Flaky : public Rosenbrock {
        int calls = 0;
        const Vector& getFunValue(const Vector& x) override
        {
            // Three evaluations pass and the fourth throws, so the exception has to come out
            // through a run already under way.
            if (++calls == 4) MATH_THROW("flaky model");
            return Rosenbrock::getFunValue(x);
        }
    } flaky;
    LMMinPack other;
    other.setCostFun(&flaky);
    other.setInitVecSol(vec({-1.2, 1.0}));
    EXPECT_TRUE(raises([&] { other.solve(); }, "flaky model"));
}

TEST(LMMinPackTest, SummaryIsLogged)
{
    Rosenbrock f;
    LMMinPack solver;
    solver.setCostFun(&f);
    solver.setInitVecSol(vec({-1.2, 1.0}));
    log4cplus::SharedAppenderPtr appender(new CaptureAppender);
    // Attached just around the solve, so the text holds this run alone. The shared pointer keeps
    // the appender alive after its removal, when the text is read.
    g_MathLogger.addAppender(appender);
    solver.solve();
    g_MathLogger.removeAppender(appender);
    const std::string text = static_cast<CaptureAppender*>(appender.get())->text;

    // Fragments rather than whole lines: the iteration count and the RMS values are left out, and
    // so is the wording of the cause of termination.
    for (const char* line :
         {"Starting optimisation process... ",
          "Iteration number 1 Rms : ", "End of optimisation process reached",
          "Minimisation results \n", "--------------------------- \n",
          "Optimisation algorithm : \t\tLMMinPack\n", "Number of variables : \t\t\t2\n",
          "Number of equations : \t\t\t2\n", "Number of iteration (/ max) : \t\t", " (/ 300)\n",
          "(RMS;SEUW) final : \t\t\t(", "Jacobian rank at convergence : \t\t2 (/2)\n",
          "Cause of termination : \t\t\t", "Output flag : \t\t\t\tNormal End"})
        EXPECT_NE(std::string::npos, text.find(line)) << line << "\nin:\n" << text;
}
