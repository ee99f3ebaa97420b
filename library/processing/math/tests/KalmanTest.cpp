/*
 * Runs the iterated Kalman filter on models small enough to solve by hand and compares state,
 * covariance, gain, iteration count and status with the closed form. Model forwards the filter's
 * virtual model functions to lambdas, so a test can swap one equation or Jacobian and keep the
 * rest. A full cycle is setCtrl, predict, setObs, update, and several tests go straight to update
 * from a given state. The last tests use NumericModel, which obtains its Jacobians by finite
 * differences, and compare them with derivatives worked out by hand.
 */
#include "library/processing/math/KalmanIekf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "library/processing/math/MathError.h"
#include "testing/MathTestValues.h"

namespace {

using testsupport::mat;
using testsupport::vec;

using Fn = std::function<void(Vector&, Vector&, Vector&)>;
using JacFn = std::function<void(Vector&, Vector&, Matrix&)>;

// A filter whose model is given by functions; exposes the protected members.
class Model : public KalmanIekf {
public:
    using Kalman::_F;
    using Kalman::_G;
    using Kalman::_H;
    using Kalman::_J;
    using Kalman::_K;
    using Kalman::_obsFctValue;
    using KalmanIekf::KalmanIekf;

    // These start empty, and calling an empty std::function throws. Tests that only call update
    // therefore set just h, jH and jJ.
    Fn f, h;
    JacFn jF, jG, jH, jJ;

    void stateFct(Vector& x, Vector& u, Vector& out) override { f(x, u, out); }
    void obsFct(Vector& x, Vector& z, Vector& out) override { h(x, z, out); }
    void jacStateFctParams(Vector& x, Vector& u, Matrix& F) override { jF(x, u, F); }
    void jacStateFctCtrl(Vector& x, Vector& u, Matrix& G) override { jG(x, u, G); }
    void jacObsFctParams(Vector& x, Vector& z, Matrix& H) override { jH(x, z, H); }
    void jacObsFctObs(Vector& x, Vector& z, Matrix& J) override { jJ(x, z, J); }
};

// Scalar random walk x' = x + u observed directly: h(x, z) = x - z.
Model randomWalk()
{
    // The first argument is the state size and the third the control size.
    Model m(1, 1, 1, 1);
    m.f = [](Vector& x, Vector& u, Vector& out) { out[0] = x[0] + u[0]; };
    m.h = [](Vector& x, Vector& z, Vector& out) { out[0] = x[0] - z[0]; };
    m.jF = [](Vector&, Vector&, Matrix& F) { F = mat(1, 1, {1}); };
    m.jG = [](Vector&, Vector&, Matrix& G) { G = mat(1, 1, {1}); };
    m.jH = [](Vector&, Vector&, Matrix& H) { H = mat(1, 1, {1}); };
    // The observation equation is x - z, so its derivative with respect to z is -1. The value and
    // both Jacobians have to change together if h does.
    m.jJ = [](Vector&, Vector&, Matrix& J) { J = mat(1, 1, {-1}); };
    return m;
}

}  // namespace

TEST(KalmanTest, ScalarFilterMatchesClosedForm)
{
    Model m = randomWalk();
    // These two doubles run the textbook scalar filter next to the model and carry over from cycle
    // to cycle, so an error in one cycle also shows in the later ones.
    double x = 2.0, P = 4.0;
    m.setParams(vec({x}));
    m.setParamsCov(mat(1, 1, {P}));
    const double q = 0.5, r = 1.5;
    const std::vector<std::pair<double, double>> cycles = {
        {0.3, 2.9}, {-1.0, 1.2}, {0.0, 1.0}, {2.5, 4.1}};
    for (const auto& [u, z] : cycles) {
        m.setCtrl(vec({u}), mat(1, 1, {q}));
        m.predict();
        const double xPred = x + u, PPred = P + q;
        EXPECT_NEAR(xPred, m.getPredParams()[0], 1e-14);
        EXPECT_NEAR(PPred, m.getPredParamsCov().at(0, 0), 1e-14);

        m.setObs(vec({z}), mat(1, 1, {r}));
        m.update();
        // In the first cycle the prediction is 2.3 with variance 4.5, so K = 4.5 / 6 = 0.75, the
        // state becomes 2.3 + 0.75 * 0.6 = 2.75 and the variance 0.25 * 4.5 = 1.125.
        const double K = PPred / (PPred + r);
        x = xPred + K * (z - xPred);
        P = (1.0 - K) * PPred;
        EXPECT_EQ(Kalman::KL_OK, m.getStatus());
        EXPECT_EQ(2, m.getNbIter());  // the second pass repeats the first
        EXPECT_NEAR(x, m.getParams()[0], 1e-13);
        EXPECT_NEAR(P, m.getParamsCov().at(0, 0), 1e-13);
        EXPECT_NEAR(K, m._K.at(0, 0), 1e-14);
    }
}

TEST(KalmanTest, ZeroPreviousIterateConverges)
{
    Model m = randomWalk();
    m.setParams(vec({0.0}));
    m.setParamsCov(mat(1, 1, {1.0}));
    m.setCtrl(vec({0.0}), mat(1, 1, {0.1}));
    m.predict();
    // The observation agrees with the zero prediction, so the iterate stays at zero. A purely
    // relative change would be 0 / 0 here, yet the second pass must count as converged.
    m.setObs(vec({0.0}), mat(1, 1, {1.0}));
    m.update();
    EXPECT_EQ(Kalman::KL_OK, m.getStatus());
    EXPECT_EQ(2, m.getNbIter());
    EXPECT_EQ(0.0, m.getParams()[0]);
    // The predicted variance is 1.1 and S = 2.1, so (1 - 1.1 / 2.1) * 1.1 = 1.1 / 2.1.
    EXPECT_NEAR(1.1 / 2.1, m.getParamsCov().at(0, 0), 1e-15);

    // Moving away from a zero iterate is not convergence.
    Model moving = randomWalk();
    moving.h = [](Vector& x, Vector& z, Vector& out) { out[0] = x[0] * x[0] * x[0] - z[0]; };
    moving.jH = [](Vector& x, Vector&, Matrix& H) { H = mat(1, 1, {3 * x[0] * x[0]}); };
    moving.setParams(vec({0.0}));
    moving.setParamsCov(mat(1, 1, {1.0}));
    moving.setCtrl(vec({1.0}), mat(1, 1, {0.0}));
    moving.predict();
    moving.setObs(vec({8.0}), mat(1, 1, {1e-6}));
    // At the prediction 1 the slope is 3 and the residual 1 - 8 = -7, so the first step is about 7
    // / 3 and overshoots the root 2. More passes are needed to come back.
    moving.update();
    EXPECT_GT(moving.getNbIter(), 2);
}

TEST(KalmanTest, OnePassIsTheExtendedUpdateWithStatus2)
{
    Model m = randomWalk();
    // Convergence is judged between two passes, so a single pass can't report KL_OK, though its
    // estimate is still stored.
    m.setNbIterMax(1);
    m.setParams(vec({1.0}));
    m.setParamsCov(mat(1, 1, {2.0}));
    m.setCtrl(vec({0.0}), mat(1, 1, {0.0}));
    m.predict();
    m.setObs(vec({4.0}), mat(1, 1, {1.0}));
    m.update();
    EXPECT_EQ(Kalman::KL_NB_ITERATIONS, m.getStatus());
    EXPECT_STREQ("Number Iterations Error", m.getStatusMessage());
    EXPECT_EQ(1, m.getNbIter());
    // K = 2 / (2 + 1), and the innovation is 4 - 1 = 3, which moves the state from 1 to 3.
    EXPECT_NEAR(1.0 + 2.0 / 3.0 * 3.0, m.getParams()[0], 1e-14);

    // predict does nothing while the status is not OK.
    m.setCtrl(vec({5.0}), mat(1, 1, {1.0}));
    m.predict();
    // Had predict run, the state would be 3 + 5 = 8; the old prediction of 1 with variance 2 must
    // remain.
    EXPECT_EQ(1.0, m.getPredParams()[0]);
    EXPECT_EQ(2.0, m.getPredParamsCov().at(0, 0));
}

TEST(KalmanTest, IteratedUpdateReachesTheGaussNewtonPoint)
{
    // h(x, z) = x^2 - z: the converged iterate is stationary for
    // (x - x-)^2 / P- + (x^2 - z)^2 / R.
    Model m = randomWalk();
    m.h = [](Vector& x, Vector& z, Vector& out) { out[0] = x[0] * x[0] - z[0]; };
    m.jH = [](Vector& x, Vector&, Matrix& H) { H = mat(1, 1, {2 * x[0]}); };
    // The gradient below changes by about 1600 per unit of x near the solution, because R is
    // small, so the iterate has to be very accurate to pass the 1e-9 check.
    m.setTolerance(1e-24);
    const double xPred = 1.5, PPred = 1.0, z = 4.0, R = 0.01;
    // No predict is called, so the values given to setParams and setParamsCov serve as the
    // prediction for update.
    m.setParams(vec({xPred}));
    m.setParamsCov(mat(1, 1, {PPred}));
    m.setObs(vec({z}), mat(1, 1, {R}));
    m.update();
    EXPECT_EQ(Kalman::KL_OK, m.getStatus());
    EXPECT_GT(m.getNbIter(), 2);
    const double x = m.getParams()[0];
    // This is half the derivative of the cost. The precise observation pulls x close to sqrt(4) =
    // 2, and the prediction 1.5 shifts it only slightly below.
    const double gradient = (x - xPred) / PPred + 2 * x * (x * x - z) / R;
    EXPECT_NEAR(0.0, gradient, 1e-9);
    EXPECT_NEAR(2.0, x, 0.01);
}

TEST(KalmanTest, SingularInnovationIsRegularised)
{
    // Second equation carries no information: S = diag(P-, 0).
    Model m(1, 2, 1, 2);
    m.h = [](Vector& x, Vector& z, Vector& out) {
        out[0] = x[0] - z[0];
        out[1] = -z[1];
    };
    m.jH = [](Vector&, Vector&, Matrix& H) { H = mat(2, 1, {1, 0}); };
    m.jJ = [](Vector&, Vector&, Matrix& J) { J = mat(2, 2, {-1, 0, 0, -1}); };
    const double xPred = 1.0, PPred = 0.5, z = 3.0;
    m.setParams(vec({xPred}));
    m.setParamsCov(mat(1, 1, {PPred}));
    m.setObs(vec({z, 0.0}), Matrix(2, 2));
    m.update();
    EXPECT_EQ(Kalman::KL_OK, m.getStatus());
    // A singular S gets 0.001 added to its diagonal, so the gain is 0.5 / 0.501 instead of 1. The
    // second observation has no effect because its row of H is zero.
    const double K = PPred / (PPred + 0.001);
    EXPECT_NEAR(xPred + K * (z - xPred), m.getParams()[0], 1e-12);
    EXPECT_NEAR((1.0 - K) * PPred, m.getParamsCov().at(0, 0), 1e-12);
}

TEST(KalmanTest, InnovationSingularAfterRegularisationRaises)
{
    Model m(1, 2, 1, 2);
    m.h = [](Vector&, Vector& z, Vector& out) {
        out[0] = -z[0];
        out[1] = -z[1];
    };
    // A zero H removes the state's share of S, leaving only the observation covariance. The
    // negative variance below is chosen to cancel the regularising term exactly.
    m.jH = [](Vector&, Vector&, Matrix& H) { H = Matrix(2, 1); };
    m.jJ = [](Vector&, Vector&, Matrix& J) { J = mat(2, 2, {-1, 0, 0, -1}); };
    m.setParams(vec({7.0}));
    m.setParamsCov(mat(1, 1, {3.0}));
    m.setObs(vec({1.0, 1.0}), mat(2, 2, {0.0, 0.0, 0.0, -0.001}));  // S + 0.001 I = diag(0.001, 0)
    EXPECT_THROW(m.update(), Error);
    // The status is set before the exception leaves update, and the estimate and its covariance
    // keep their earlier values.
    EXPECT_EQ(Kalman::KL_MATRIX_INVERSION, m.getStatus());
    EXPECT_STREQ("Matrix Inversion Error", m.getStatusMessage());
    EXPECT_EQ(7.0, m.getParams()[0]);
    EXPECT_EQ(3.0, m.getParamsCov().at(0, 0));
}

TEST(KalmanTest, EmptyJacobianAndBadDimensions)
{
    Model m = randomWalk();
    m.jH = [](Vector&, Vector&, Matrix& H) { H = Matrix(); };
    m.setParams(vec({1.0}));
    m.setParamsCov(mat(1, 1, {2.0}));
    m.setObs(vec({1.0}), mat(1, 1, {1.0}));
    // An empty H is reported through the status and not by an exception, unlike the failed
    // inversion.
    m.update();
    EXPECT_EQ(Kalman::KL_MEMORY_ALLOCATION, m.getStatus());
    EXPECT_STREQ("Memory Allocation Error", m.getStatusMessage());
    EXPECT_EQ(2.0, m.getParamsCov().at(0, 0));  // P := P-

    // Without dimensions or model functions, update must stop at its argument check; reaching an
    // empty function would throw.
    Model empty;
    empty.update();
    EXPECT_EQ(Kalman::KL_BAD_ARGUMENT, empty.getStatus());
    EXPECT_STREQ("Bad Argument Error", empty.getStatusMessage());
    // A control size of zero is enough for predict to refuse.
    Model noCtrl(1, 1, 0, 1);
    noCtrl.predict();
    EXPECT_EQ(Kalman::KL_BAD_ARGUMENT, noCtrl.getStatus());
    EXPECT_STREQ("OK", Model(1, 1, 1, 1).getStatusMessage());
}

TEST(KalmanTest, CheckObsCovRaisesTheDiagonalOnly)
{
    Model m = randomWalk();
    // The model was built for one observation, and setObs takes over the size of the data it is
    // given.
    m.setObs(vec({0.0, 0.0}), mat(2, 2, {0.1, 0.3, 0.3, 2.0}));
    // The limit acts as a lower bound on the variances: 0.1 is raised to 0.5, 2.0 stays, and the
    // covariances of 0.3 are untouched.
    m.checkObsCov(0.5);
    EXPECT_TRUE(m.getObsCov() == mat(2, 2, {0.5, 0.3, 0.3, 2.0}));
}

TEST(KalmanTest, DimensionsShapeEveryMember)
{
    Model m;
    // The four sizes 3, 2, 4 and 5 all differ, so a matrix shaped with the wrong dimension or
    // transposed can't pass by chance, as K (3 x 5) and H (5 x 3) show.
    m.setDimParams(3);
    m.setDimObs(2);
    m.setDimCtrl(4);
    m.setDimObsFct(5);
    EXPECT_EQ(3, m.getParams().getSize());
    EXPECT_EQ(3, m.getPredParams().getSize());
    EXPECT_EQ(2, m.getObs().getSize());
    EXPECT_EQ(5, m._obsFctValue.getSize());
    const struct {
        const Matrix& matrix;
        int rows, cols;
    } shapes[] = {{m.getParamsCov(), 3, 3},
                  {m.getPredParamsCov(), 3, 3},
                  {m.getObsCov(), 2, 2},
                  {m._K, 3, 5},
                  {m._H, 5, 3},
                  {m._J, 5, 2},
                  {m._F, 3, 3},
                  {m._G, 3, 4}};
    for (const auto& s : shapes) {
        EXPECT_EQ(s.rows, s.matrix.getRow());
        EXPECT_EQ(s.cols, s.matrix.getCol());
    }
}

TEST(KalmanTest, CopiesEvolveIndependently)
{
    Model m = randomWalk();
    m.setParams(vec({1.0}));
    m.setParamsCov(mat(1, 1, {1.0}));
    Model copy(m);
    copy.setObs(vec({3.0}), mat(1, 1, {1.0}));
    // The copy has its own matrices and its own copies of the lambdas. Its gain is 1 / (1 + 1),
    // taking the state from 1 to 2 while m stays at 1.
    copy.update();
    EXPECT_NEAR(2.0, copy.getParams()[0], 1e-14);
    EXPECT_EQ(1.0, m.getParams()[0]);
    EXPECT_EQ(1.0, m.getParamsCov().at(0, 0));
}

namespace {

// f(x, u) = (x0^2 + u0, sin(x1) u0), h(x, z) = x0 x1 - z0^3.
class NumericModel : public KalmanIekf {
public:
    NumericModel() : KalmanIekf(2, 1, 1, 1) {}
    void stateFct(Vector& x, Vector& u, Vector& out) override
    {
        out[0] = x[0] * x[0] + u[0];
        out[1] = std::sin(x[1]) * u[0];
    }
    void obsFct(Vector& x, Vector& z, Vector& out) override
    {
        out[0] = x[0] * x[1] - z[0] * z[0] * z[0];
    }
    void jacStateFctParams(Vector& x, Vector& u, Matrix& F) override
    {
        Vector fx(2);
        stateFct(x, u, fx);
        // The value at the unperturbed point must be computed first, since the differences are
        // taken against it. The sizes passed are the number of varied inputs, then the number of
        // outputs.
        Jacobien(&Kalman::ptStateFctParams, 2, x, u, 2, fx, F, eps);
    }
    void jacStateFctCtrl(Vector& x, Vector& u, Matrix& G) override
    {
        Vector fx(2);
        stateFct(x, u, fx);
        // The varied vector comes first and the fixed one second, so u and x trade places compared
        // with stateFct.
        Jacobien(&Kalman::ptStateFctCtrl, 1, u, x, 2, fx, G, eps);
    }
    void jacObsFctParams(Vector& x, Vector& z, Matrix& H) override
    {
        Vector hx(1);
        obsFct(x, z, hx);
        Jacobien(&Kalman::ptObsFctParams, 2, x, z, 1, hx, H, eps);
    }
    void jacObsFctObs(Vector& x, Vector& z, Matrix& J) override
    {
        Vector hx(1);
        obsFct(x, z, hx);
        // As for the control, the observation is varied here and the state stays fixed.
        Jacobien(&Kalman::ptObsFctObs, 1, z, x, 1, hx, J, eps);
    }
    double eps = 0.0;
};

}  // namespace

TEST(KalmanTest, NumericJacobiansMatchAnalyticOnes)
{
    NumericModel m;
    Vector x = vec({0.7, -1.3}), u = vec({2.0}), z = vec({0.4});
    const Vector x0 = vec({0.7, -1.3});
    Matrix F(2, 2), G(2, 1), H(1, 2), J(1, 1);
    m.jacStateFctParams(x, u, F);
    m.jacStateFctCtrl(x, u, G);
    m.jacObsFctParams(x, z, H);
    m.jacObsFctObs(x, z, J);
    // The vector is perturbed in place, and adding then subtracting a step could leave a rounding
    // error, so the original values must come back bit for bit.
    EXPECT_EQ(x0[0], x[0]);  // restored exactly
    EXPECT_EQ(x0[1], x[1]);
    // The derivatives are 2 * 0.7 = 1.4 and cos(-1.3) * 2. The tolerance leaves room for the
    // forward-difference error, which is of the order of the step.
    EXPECT_TRUE(F.equals(mat(2, 2, {1.4, 0, 0, std::cos(-1.3) * 2.0}), 1e-7));
    EXPECT_TRUE(G.equals(mat(2, 1, {1, std::sin(-1.3)}), 1e-7));
    EXPECT_TRUE(H.equals(mat(1, 2, {-1.3, 0.7}), 1e-7));
    EXPECT_TRUE(J.equals(mat(1, 1, {-3 * 0.4 * 0.4}), 1e-7));
}

TEST(KalmanTest, NumericJacobianStepAtZero)
{
    // d(x0^2)/dx0 at 0 by a forward difference is the step itself.
    NumericModel m;
    Vector u = vec({0.0});
    Matrix F(2, 2);
    // The step at zero is the square root of |eps|, with 2^-52 as the floor: -1e-6 gives 1e-3, 0
    // gives 2^-26 and 1e-10 gives 1e-5.
    for (const double eps : {-1e-6, 0.0, 1e-10}) {
        m.eps = eps;
        Vector x = vec({0.0, 0.0});
        m.jacStateFctParams(x, u, F);
        EXPECT_DOUBLE_EQ(std::sqrt(std::max(std::fabs(eps), std::ldexp(1.0, -52))), F.at(0, 0))
            << eps;
    }
}
