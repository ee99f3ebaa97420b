#include "library/processing/math/CostFun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library/processing/math/WeightedCostFun.h"
#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::mat;
using coretest::raises;
using coretest::vec;

namespace {

constexpr double kSqrtEps = 1.4901161193847656e-08;

// f(x) = (x0^2, 3 x1), J = ((2 x0, 0), (0, 3)); records every evaluation point.
class SquareCost : public CostFun {
public:
    SquareCost() { initCostFun(2, 2); }
    void init(unsigned m, unsigned n) { initCostFun(m, n); }
    std::vector<std::vector<double>> points;

protected:
    void computeFunValue(const Vector& x) override
    {
        points.push_back(coretest::values(x));
        _vFunValue[0] = x[0] * x[0];
        _vFunValue[1] = 3.0 * x[1];
    }
    void computeAnaJacValue(const Vector& x) override
    {
        _mJacValue.at(0, 0) = 2.0 * x[0];
        _mJacValue.at(1, 1) = 3.0;
    }
};

class Uninitialised : public CostFun {
public:
    void init(unsigned m, unsigned n) { initCostFun(m, n); }

protected:
    void computeFunValue(const Vector&) override {}
};

// Fixed residuals (3, 4) over n parameters; no analytic Jacobian.
class ConstantCost : public CostFun {
public:
    explicit ConstantCost(unsigned n) { initCostFun(2, n); }

protected:
    void computeFunValue(const Vector&) override
    {
        _vFunValue[0] = 3.0;
        _vFunValue[1] = 4.0;
    }
};

// Over N = 4 parameters p: r0 = p0 + 2 p1 + 3 p2 + 4 p3, r1 = p0 p2 - p3.
class LinkedCost : public WeightedCostFun {
public:
    LinkedCost() { initCostFun(2, 4); }
    std::vector<double> lastAll;

protected:
    void computeFunValue(const Vector& p) override
    {
        lastAll = coretest::values(p);
        _vFunValue[0] = p[0] + 2 * p[1] + 3 * p[2] + 4 * p[3];
        _vFunValue[1] = p[0] * p[2] - p[3];
    }
    // One column per estimated parameter, unweighted.
    void computeAnaJacValue(const Vector& p) override
    {
        const double full[2][4] = {{1, 2, 3, 4}, {p[2], 0, p[0], -1}};
        int col = 0;
        for (int j = 0; j < 4; ++j) {
            if (!getEstimFlag(j)) continue;
            _mJacValue.at(0, col) = full[0][j];
            _mJacValue.at(1, col) = full[1][j];
            ++col;
        }
    }
};

}  // namespace

TEST(CostFunTest, EverythingNeedsInit)
{
    Uninitialised f;
    const Vector x = vec({1.0});
    EXPECT_TRUE(raises([&] { f.getFunValue(x); }, "Call init before use"));
    EXPECT_TRUE(raises([&] { f.getJacValue(x); }, "Call init before use"));
    EXPECT_TRUE(raises([&] { f.getRMS(x); }, "Call init before use"));
    EXPECT_TRUE(raises([&] { f.getSEUW(x); }, "Call init before use"));
    EXPECT_TRUE(raises([&] { f.getNbEquations(); }, "Call init before use"));
    EXPECT_TRUE(raises([&] { f.getNbVariables(); }, "Call init before use"));
    EXPECT_TRUE(raises([&] { f.init(0, 1); }, "Number of equations should not be null"));
    f.init(3, 0);  // no parameters is allowed
    EXPECT_EQ(3u, f.getNbEquations());
    EXPECT_EQ(0u, f.getNbVariables());
}

TEST(CostFunTest, ParameterSizeIsChecked)
{
    SquareCost f;
    EXPECT_TRUE(raises([&] { f.getFunValue(vec({1.0})); }, "Invalid parameter size"));
    EXPECT_TRUE(raises([&] { f.getJacValue(vec({1.0, 2.0, 3.0})); }, "Invalid parameter size"));
}

TEST(CostFunTest, NumericJacobianMatchesAnalytic)
{
    SquareCost f;
    const Vector x = vec({2.0, 5.0});
    const Matrix analytic = f.getJacValue(x);
    EXPECT_EQ(coretest::values(mat(2, 2, {4, 0, 0, 3})), coretest::values(analytic));
    f.setBoolAnaDer(false);
    const Matrix numeric = f.getJacValue(x);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_NEAR(analytic.at(i, j), numeric.at(i, j), 1e-6);
}

TEST(CostFunTest, NumericStepIsRelativeWithAnAbsoluteFloor)
{
    struct Case {
        double x;
        double step;
    };
    const Case cases[] = {{0.0, kSqrtEps}, {1000.0, 1.4901161193847656e-05}, {-2.0, 2 * kSqrtEps}};
    for (const auto& c : cases) {
        SquareCost f;
        f.setBoolAnaDer(false);
        f.getJacValue(vec({c.x, 0.0}));
        // Base point, then each parameter moved once, in order.
        ASSERT_EQ(3u, f.points.size());
        EXPECT_EQ(c.x, f.points[0][0]);
        EXPECT_EQ(c.x + c.step, f.points[1][0]) << "x = " << c.x;
        EXPECT_EQ(c.x, f.points[2][0]);
        EXPECT_EQ(kSqrtEps, f.points[2][1]);
    }
    // At 0 the derivative of x^2 by forward differences is exactly the step.
    SquareCost f;
    f.setBoolAnaDer(false);
    EXPECT_EQ(kSqrtEps, f.getJacValue(vec({0.0, 0.0})).at(0, 0));
}

TEST(CostFunTest, RmsAndSeuwOfTheResiduals)
{
    ConstantCost one(1), two(2);
    EXPECT_DOUBLE_EQ(std::sqrt(12.5), one.getRMS(vec({0.0})));
    EXPECT_DOUBLE_EQ(5.0, one.getSEUW(vec({0.0})));
    EXPECT_EQ(-1.0, two.getSEUW(vec({0.0, 0.0})));  // n >= m: no redundancy
    EXPECT_TRUE(raises([&] { one.getJacValue(vec({0.0})); }, "Not yet implemented"));
}

TEST(WeightedCostFunTest, FixedParametersAreMergedInOrder)
{
    LinkedCost f;
    f.setEstimFlags({true, false, true, false});
    EXPECT_EQ(2u, f.getNbVariables());
    EXPECT_EQ(4u, f.getNbTotVariables());
    EXPECT_EQ(2u, f.getNbFixedVariables());
    EXPECT_TRUE(raises([&] { f.getFunValue(vec({1, 2})); }, "Init fixed params before use"));
    EXPECT_TRUE(raises([&] { f.getFixedParams(); }, "Call setFixedParams before use"));
    f.setFixedParams(vec({7, 8}));
    const Vector& r = f.getFunValue(vec({1, 2}));
    EXPECT_EQ((std::vector<double>{1, 7, 2, 8}), f.lastAll);
    EXPECT_EQ((std::vector<double>{1 + 14 + 6 + 32, 2 - 8}), coretest::values(r));
}

TEST(WeightedCostFunTest, CovarianceSpreadsToAllParameters)
{
    LinkedCost f;
    f.setEstimFlags({true, false, true, false});
    Matrix all(4, 4);
    f.getAllParamsCov(mat(2, 2, {1, 2, 3, 4}), all);
    Matrix expected(4, 4);
    expected.at(0, 0) = 1;
    expected.at(0, 2) = 2;
    expected.at(2, 0) = 3;
    expected.at(2, 2) = 4;
    EXPECT_EQ(coretest::values(expected), coretest::values(all));

    Matrix wrong(3, 4);
    EXPECT_TRUE(raises(
        [&] {
            f.getAllParamsCov(mat(2, 2, {1, 2, 3, 4}), wrong);
        },
        "Invalid covariance matrix size"));
    EXPECT_TRUE(raises([&] { f.getAllParamsCov(Matrix(3, 3), all); },
                       "Invalid estimated parameters covariance matrix size"));
}

TEST(WeightedCostFunTest, WeightsScaleResidualsAndJacobianRows)
{
    for (bool analytic : {true, false}) {
        LinkedCost f;
        f.setBoolAnaDer(analytic);
        f.setEstimFlags({true, false, true, false});
        f.setFixedParams(vec({7, 8}));
        const Vector x = vec({1, 2});
        const Matrix plainJac = f.getJacValue(x);
        const Vector plain = f.getFunValue(x);
        f.setWeights(vec({2, 1}));

        const Vector weighted = f.getFunValue(x);
        EXPECT_EQ(2 * plain[0], weighted[0]);
        EXPECT_EQ(plain[1], weighted[1]);
        const Matrix& jac = f.getJacValue(x);
        for (int j = 0; j < 2; ++j) {
            EXPECT_NEAR(2 * plainJac.at(0, j), jac.at(0, j), 1e-5) << analytic;
            EXPECT_NEAR(plainJac.at(1, j), jac.at(1, j), 1e-5) << analytic;
        }
        // Analytic: column j of the estimated parameters (p0, p2) = (1, 3) and (p2, p0).
        EXPECT_NEAR(2.0, jac.at(0, 0), 1e-5);
        EXPECT_NEAR(6.0, jac.at(0, 1), 1e-5);
        EXPECT_NEAR(2.0, jac.at(1, 0), 1e-5);
        EXPECT_NEAR(1.0, jac.at(1, 1), 1e-5);

        EXPECT_DOUBLE_EQ(std::sqrt(plain.dot(plain) / 2), f.getRMS(x));  // unweighted
        EXPECT_EQ(-1.0, f.getSEUW(x));                                   // m = n = 2
        EXPECT_EQ(coretest::values(plain), coretest::values(f.getNonWeightedResiduals(x)));
    }
}

TEST(WeightedCostFunTest, SeuwIsThatOfTheWeightedResiduals)
{
    LinkedCost f;
    f.setEstimFlags({true, false, false, false});
    f.setFixedParams(vec({0, 1, 0}));
    f.setWeights(vec({3, 1}));
    const Vector x = vec({2});
    const Vector r = f.getNonWeightedResiduals(x);  // (2 + 3, -1)
    EXPECT_DOUBLE_EQ(std::sqrt((9 * r[0] * r[0] + r[1] * r[1]) / 1), f.getSEUW(x));
    EXPECT_DOUBLE_EQ(std::sqrt((r[0] * r[0] + r[1] * r[1]) / 2), f.getRMS(x));
}

TEST(WeightedCostFunTest, AllEstimatedNeedsNoFixedValues)
{
    LinkedCost f;
    f.setEstimFlags({false, true, true, true});
    f.setEstimFlags({true, true, true, true});
    EXPECT_EQ(0u, f.getFixedParams().size());
    EXPECT_NO_THROW(f.getFunValue(vec({1, 2, 3, 4})));
    EXPECT_EQ((std::vector<double>{1, 2, 3, 4}), f.lastAll);
}

TEST(WeightedCostFunTest, RefusesBadSizes)
{
    LinkedCost f;
    EXPECT_TRUE(raises([&] { f.setWeights(vec({1, 2, 3})); }, "Invalid weights vector size"));
    EXPECT_TRUE(raises([&] { f.setEstimFlags({true, true}); }, "Invalid estim flag vector size"));
    EXPECT_TRUE(raises([&] { f.getEstimFlag(4); }, "Invalid estim flag idx"));
    f.setEstimFlags({true, false, true, true});
    EXPECT_TRUE(raises([&] { f.setFixedParams(vec({1, 2})); }, "Invalid fixed Vector size"));
    EXPECT_TRUE(raises([&] { f.getFunValue(vec({1, 2, 3, 4})); }, "Invalid parameter size"));
    EXPECT_TRUE(raises([&] { f.getJacValue(vec({1, 2})); }, "Invalid parameter size"));
}
