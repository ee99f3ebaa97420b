#include "library/processing/math/Estimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "library/processing/math/EllipseEstimator.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/LineEstimator.h"
#include "library/processing/math/MeanEstimator.h"
#include "library/processing/math/NLEstimator.h"
#include "library/processing/math/PlanEstimator.h"
#include "library/processing/math/Random.h"
#include "library/processing/math/tests/CoreTestSupport.h"

using coretest::mat;
using coretest::raises;
using coretest::vec;

namespace {

using testsupport::kPi;

std::vector<Vector> points2(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<Vector> out;
    for (const auto& p : xy) out.push_back(vec({p.first, p.second}));
    return out;
}

// Mean of scalars, with switchable pre- and post-processing; counts calls.
class ScalarEstimator : public Estimator {
public:
    explicit ScalarEstimator(unsigned nbMinData = 2) { init(1, nbMinData); }
    void reinit(unsigned nbParams, unsigned nbMinData) { init(nbParams, nbMinData); }
    void sample(std::vector<Vector>& out) const { getDataRandomSample(out); }
    bool estimOn(const std::vector<Vector>& data) { return estim(data); }
    bool pre = true, post = true;
    int computed = 0;

protected:
    bool preProcessing(const std::vector<Vector>&) override { return pre; }
    bool postProcessing(const std::vector<Vector>&) override { return post; }
    bool computeEstimation(const std::vector<Vector>& data) override
    {
        ++computed;
        double sum = 0;
        for (const auto& d : data) sum += d[0];
        _vEstimParams[0] = sum / data.size();
        return true;
    }
    void computeResiduals(const Vector& params, Vector& residuals) const override
    {
        for (size_t i = 0; i < getDataColl().size(); ++i)
            residuals[static_cast<unsigned>(i)] = getDataColl()[i][0] - params[0];
    }
};

std::vector<Vector> scalars(unsigned n)
{
    std::vector<Vector> out;
    for (unsigned i = 0; i < n; ++i) out.push_back(vec({double(i)}));
    return out;
}

}  // namespace

TEST(EstimatorTest, LifecycleAndChecks)
{
    ScalarEstimator e(3);
    EXPECT_EQ(3u, e.getNbMinData());
    EXPECT_EQ(1u, e.getNbParams());
    EXPECT_TRUE(raises([&] { e.estim(); }, "Set DataColl before use"));
    EXPECT_TRUE(raises([&] { e.getNbData(); }, "Set DataColl before use"));
    EXPECT_TRUE(raises([&] { e.getEstimParams(); }, "Call estim before use"));
    EXPECT_TRUE(raises([&] { e.setDataColl(scalars(2)); }, "Not enough data to ensure nbMinData"));
    EXPECT_TRUE(raises([&] { e.reinit(0, 1); }, "NbParams should not be null"));
    EXPECT_TRUE(raises([&] { e.reinit(1, 0); }, "NbMinData should not be null"));

    auto data = scalars(3);
    EXPECT_TRUE(raises([&] { e.estimOn(scalars(2)); }, "Not enough data to ensure nbMinData"));
    e.setDataColl(data);
    data[0][0] = 100.0;  // the estimator holds its own copy
    ASSERT_TRUE(e.estim());
    EXPECT_EQ(1.0, e.getEstimParams()[0]);
    EXPECT_EQ(coretest::values(mat(1, 1, {1})), coretest::values(e.getEstimCov()));

    Vector residuals(2);
    EXPECT_TRUE(raises(
        [&] {
            e.getResiduals(vec({1, 2}), residuals);
        },
        "Invalid residuals vector size"));  // tested before the parameters
    residuals = Vector(3);
    EXPECT_TRUE(raises(
        [&] {
            e.getResiduals(vec({1, 2}), residuals);
        },
        "Invalid params vector size"));
    e.getResiduals(vec({1}), residuals);
    EXPECT_EQ((std::vector<double>{-1, 0, 1}), coretest::values(residuals));

    e.setDataColl(scalars(4));  // back to the collection-set state
    EXPECT_TRUE(raises([&] { e.getEstimParams(); }, "Call estim before use"));

    class Bare : public Estimator {
        bool computeEstimation(const std::vector<Vector>&) override { return true; }
        void computeResiduals(const Vector&, Vector&) const override {}
    } bare;
    EXPECT_TRUE(raises([&] { bare.setDataColl(scalars(3)); }, "Init estimator before use"));
    EXPECT_TRUE(raises([&] { bare.getNbMinData(); }, "Init estimator before use"));
    EXPECT_TRUE(raises([&] { bare.getNbParams(); }, "Init estimator before use"));
}

TEST(EstimatorTest, ProcessingStagesGateTheEstimation)
{
    struct Case {
        bool pre, post, result;
        int computed;
    };
    const Case cases[] = {{true, true, true, 1}, {false, true, false, 0}, {true, false, false, 1}};
    for (const auto& c : cases) {
        ScalarEstimator e;
        e.setDataColl(scalars(4));
        e.pre = c.pre;
        e.post = c.post;
        EXPECT_EQ(c.result, e.estim());
        EXPECT_EQ(c.computed, e.computed);
        if (!c.result) {
            EXPECT_TRUE(raises([&] { e.getEstimParams(); }, "Call estim before use"));
        }
    }
}

TEST(EstimatorTest, DefaultSampleDrawsDistinctData)
{
    initRandGene(2);
    ScalarEstimator exact(5);
    exact.setDataColl(scalars(5));
    std::vector<Vector> sample = scalars(9);  // cleared first
    exact.sample(sample);
    std::vector<double> got;
    for (const auto& s : sample) got.push_back(s[0]);
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<double>{0, 1, 2, 3, 4}), got);

    // Raising the minimum above the stored collection cannot hang the draw.
    exact.reinit(1, 6);
    EXPECT_TRUE(raises([&] { exact.sample(sample); }, "Not enough data to ensure nbMinData"));
}

TEST(EstimatorTest, DefaultSampleReachesIndicesBeyondTheGeneratorRange)
{
    initRandGene(4);
    const unsigned n = 70000;
    ScalarEstimator e(1);
    e.setDataColl(scalars(n));
    unsigned above = 0, top = 0;
    const int rounds = 4000;
    for (int r = 0; r < rounds; ++r) {
        std::vector<Vector> sample;
        e.sample(sample);
        const auto k = static_cast<unsigned>(sample[0][0]);
        above += k > 32767 ? 1 : 0;
        top = std::max(top, k);
    }
    EXPECT_NEAR(double(n - 32768) / n, double(above) / rounds, 0.04);
    EXPECT_GT(top, 69000u);
}

TEST(LineEstimatorTest, FitsAndAngleRange)
{
    struct Case {
        std::vector<Vector> data;
        double theta, rho;
    };
    const Case cases[] = {
        {points2({{0, 0}, {0, 1}, {0, 2}}), kPi / 2, 0.0},  // vertical: second candidate
        {points2({{0, 0}, {1, 0}, {2, 0}}), 0.0, 0.0},      // horizontal
        {points2({{0, 1}, {1, 2}, {2, 3}, {3, 4}}), kPi / 4, std::sqrt(0.5)},  // y = x + 1
        {points2({{0, 3}, {1, 1}, {2, -1}}), std::atan(-2.0), 3.0 / std::sqrt(5.0)},
    };
    for (const auto& c : cases) {
        LineEstimator e;
        e.setDataColl(c.data);
        ASSERT_TRUE(e.estim());
        const Vector& p = e.getEstimParams();
        EXPECT_NEAR(c.theta, p[0], 1e-12);
        EXPECT_NEAR(c.rho, p[1], 1e-12);
        EXPECT_GT(p[0], -kPi / 2);
        EXPECT_LE(p[0], kPi / 2);
        Vector r(static_cast<unsigned>(c.data.size()));
        e.getResiduals(p, r);
        EXPECT_NEAR(0.0, r.length(), 1e-12);
    }
    // Signed distance: a point one unit above y = 0.
    Vector r(2);
    LineEstimator::computeResiduals(vec({0, 0}), points2({{5, 1}, {5, -2}}), r);
    EXPECT_EQ((std::vector<double>{1, -2}), coretest::values(r));
    Vector wrong(3);
    EXPECT_TRUE(raises(
        [&] {
            LineEstimator::computeResiduals(vec({0, 0}), points2({{5, 1}}), wrong);
        },
        "Uncompatible vector/coll sizes"));
}

TEST(LineEstimatorTest, ScatterWithoutDirectionFails)
{
    LineEstimator e;
    e.setDataColl(points2({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_FALSE(e.estim());
    EXPECT_TRUE(raises([&] { e.getEstimParams(); }, "Call estim before use"));
    e.setDataColl(points2({{2, 2}, {2, 2}}));
    EXPECT_FALSE(e.estim());
    EXPECT_TRUE(raises(
        [&] {
            e.setDataColl({vec({1, 2, 3}), vec({1, 2})});
        },
        "Invalid data vector size in collection"));
}

TEST(MeanEstimatorTest, MeanAndPopulationCovariance)
{
    MeanEstimator e;
    e.setDataSize(2);
    e.setDataColl({vec({1, 0}), vec({-1, 0}), vec({0, 2}), vec({0, -2})});
    ASSERT_TRUE(e.estim());
    EXPECT_EQ((std::vector<double>{0, 0}), coretest::values(e.getEstimParams()));
    EXPECT_EQ(coretest::values(mat(2, 2, {0.5, 0, 0, 2})), coretest::values(e.getEstimCov()));
    Vector r(4);
    e.getResiduals(vec({0, 0}), r);
    EXPECT_EQ((std::vector<double>{1, 1, 2, 2}), coretest::values(r));

    MeanEstimator one;
    one.setDataSize(3);
    one.setDataColl({vec({1, 2, 3})});
    ASSERT_TRUE(one.estim());
    EXPECT_EQ((std::vector<double>{1, 2, 3}), coretest::values(one.getEstimParams()));
    EXPECT_EQ(coretest::values(Matrix(3, 3)), coretest::values(one.getEstimCov()));

    // Correlated data: off-diagonal terms mirrored.
    MeanEstimator c;
    c.setDataSize(2);
    c.setDataColl({vec({0, 0}), vec({1, 2}), vec({2, 4})});
    ASSERT_TRUE(c.estim());
    EXPECT_NEAR(2.0 / 3, c.getEstimCov().at(0, 0), 1e-15);
    EXPECT_NEAR(4.0 / 3, c.getEstimCov().at(0, 1), 1e-15);
    EXPECT_NEAR(4.0 / 3, c.getEstimCov().at(1, 0), 1e-15);
    EXPECT_NEAR(8.0 / 3, c.getEstimCov().at(1, 1), 1e-15);
    EXPECT_TRUE(
        raises([&] { c.setDataColl({vec({1})}); }, "Invalid data vector size in collection"));
}

TEST(PlanEstimatorTest, PlaneThroughPointsAndDegenerateScatter)
{
    // Plane 2x - y + 2z = 6: points d n + u t1 + v t2 on a 4 x 4 grid, moved
    // by +-0.01 along n in a checkerboard (no mean, no tilt).
    const double n3[3] = {2.0 / 3, -1.0 / 3, 2.0 / 3};
    const double t1[3] = {1 / std::sqrt(5.0), 2 / std::sqrt(5.0), 0};
    const double t2[3] = {-4 / std::sqrt(45.0), 2 / std::sqrt(45.0), 5 / std::sqrt(45.0)};
    const double nx = n3[0], ny = n3[1], nz = n3[2], d = 2.0;
    std::vector<Vector> data;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double u = i - 1.5, v = j - 1.5, e = (i + j) % 2 ? 0.01 : -0.01;
            Vector q(3);
            for (int a = 0; a < 3; ++a) q[a] = (d + e) * n3[a] + u * t1[a] + v * t2[a];
            data.push_back(q);
        }
    PlanEstimator e;
    e.setDataColl(data);
    ASSERT_TRUE(e.estim());
    const Vector p = e.getEstimParams();
    EXPECT_NEAR(1.0, p.length(), 1e-12);
    const Vector normal = e.getNormal();
    const double scale = normal.length();
    const double sign = normal[0] > 0 ? 1.0 : -1.0;
    EXPECT_NEAR(nx, sign * normal[0] / scale, 1e-6);
    EXPECT_NEAR(ny, sign * normal[1] / scale, 1e-6);
    EXPECT_NEAR(nz, sign * normal[2] / scale, 1e-6);
    // The unit constraint is on (a, b, c, d), not on the normal: the
    // algebraic fit leaves a small bias in d under noise.
    EXPECT_NEAR(d, sign * e.getDistToOrigin() / scale, 1e-4);
    EXPECT_NEAR(0.01, e.getRMS3D(), 1e-4);
    Vector r(static_cast<unsigned>(data.size()));
    e.getResiduals(p, r);
    EXPECT_NEAR(0.01, std::fabs(r[0]), 1e-4);

    PlanEstimator line;
    line.setDataColl({vec({0, 0, 0}), vec({1, 1, 1}), vec({2, 2, 2}), vec({3, 3, 3})});
    EXPECT_FALSE(line.estim());
    EXPECT_TRUE(raises([&] { line.getRMS3D(); }, "Call estim before use"));
    EXPECT_TRUE(raises([&] { line.getNormal(); }, "Call estim before use"));
    Vector r4(4);
    EXPECT_TRUE(raises(
        [&] {
            PlanEstimator::computeResiduals(vec({1, 2, 3}), data, r);
        },
        "Invalid parameters vector size"));
    EXPECT_TRUE(raises(
        [&] {
            PlanEstimator::computeResiduals(vec({1, 2, 3}), data, r4);
        },
        "Uncompatible vector/coll sizes"));
}

TEST(EllipseEstimatorTest, ConicThroughPointsAndBucketSamples)
{
    // (x - 1)^2 / 4 + (y + 2)^2 = 1, i.e. x^2 + 4 y^2 - 2 x + 16 y + 13 = 0.
    std::vector<Vector> data;
    for (int i = 0; i < 40; ++i) {
        const double t = 2 * kPi * i / 40;
        data.push_back(vec({1 + 2 * std::cos(t), -2 + std::sin(t)}));
    }
    EllipseEstimator e;
    e.setDataColl(data);
    ASSERT_TRUE(e.estim());
    const Vector& p = e.getEstimParams();
    const double expected[5] = {4, 0, -2, 16, 13};
    for (int k = 0; k < 5; ++k) EXPECT_NEAR(expected[k], p[k], 1e-9);
    Vector r(40);
    e.getResiduals(p, r);
    EXPECT_LT(r.length(), 1e-9);
    EXPECT_EQ(5u, e.getEstimCov().getNbRow());

    class Sampler : public EllipseEstimator {
    public:
        void sample(std::vector<Vector>& out) const { getDataRandomSample(out); }
    } sampler;
    sampler.setDataColl(data);
    initRandGene(6);
    std::vector<Vector> s;
    sampler.sample(s);
    ASSERT_EQ(5u, s.size());
    std::set<std::pair<int, int>> cells;  // 8 x 8 grid over [-1, 3] x [-3, -1]
    for (const auto& q : s)
        cells.insert({std::min(7, int((q[0] + 1) / 0.5)), std::min(7, int((q[1] + 3) / 0.25))});
    EXPECT_EQ(5u, cells.size());

    EllipseEstimator bad;
    EXPECT_TRUE(raises(
        [&] {
            bad.setDataColl({vec({0, 0}), vec({1, 1}), vec({2, 0}), vec({3, 1}), vec({4, 4, 4})});
        },
        "Invalid data vector size"));
}

namespace {

// y = a exp(b t) over data (t, y); analytic Jacobian.
class ExpCost : public CostFun {
public:
    void setData(const std::vector<Vector>& data)
    {
        _data = data;
        initCostFun(static_cast<unsigned>(data.size()), 2);
    }

protected:
    void computeFunValue(const Vector& p) override
    {
        for (size_t i = 0; i < _data.size(); ++i)
            _vFunValue[unsigned(i)] = p[0] * std::exp(p[1] * _data[i][0]) - _data[i][1];
    }
    void computeAnaJacValue(const Vector& p) override
    {
        for (size_t i = 0; i < _data.size(); ++i) {
            const double e = std::exp(p[1] * _data[i][0]);
            _mJacValue.at(int(i), 0) = e;
            _mJacValue.at(int(i), 1) = p[0] * _data[i][0] * e;
        }
    }

private:
    std::vector<Vector> _data;
};

class ExpEstimator : public NLEstimator {
public:
    explicit ExpEstimator(bool withCostFun = true)
    {
        _cost = withCostFun ? new ExpCost : nullptr;
        init(2, 2, _cost);
    }

protected:
    void initCostFun(const std::vector<Vector>& data) override { _cost->setData(data); }
    void computeResiduals(const Vector& params, Vector& residuals) const override
    {
        const auto& data = getDataColl();
        for (size_t i = 0; i < data.size(); ++i)
            residuals[unsigned(i)] = params[0] * std::exp(params[1] * data[i][0]) - data[i][1];
    }

private:
    ExpCost* _cost;  // owned by NLEstimator
};

std::vector<Vector> expData()
{
    std::vector<Vector> data;
    for (int i = 0; i < 12; ++i) {
        const double t = 0.25 * i;
        data.push_back(vec({t, 2.0 * std::exp(-0.5 * t) + (i % 2 ? 0.01 : -0.01)}));
    }
    return data;
}

}  // namespace

TEST(NLEstimatorTest, FitsThroughTheSolverWithScaledCovariance)
{
    const auto data = expData();
    ExpEstimator e;
    e.setDataColl(data);
    EXPECT_TRUE(raises([&] { e.estim(); }, "Set initVecSol before use"));
    EXPECT_TRUE(raises([&] { e.setInitParams(vec({1})); }, "Invalid initParams vector size"));
    e.setInitParams(vec({1.0, 0.0}));
    ASSERT_TRUE(e.estim());
    const Vector p = e.getEstimParams();
    EXPECT_NEAR(2.0, p[0], 0.02);
    EXPECT_NEAR(-0.5, p[1], 0.02);

    // Oracle: SEUW^2 (J^T J)^-1 at the solution, J from the closed form.
    double jtj[2][2] = {{0, 0}, {0, 0}};
    double ss = 0;
    for (const auto& d : data) {
        const double ex = std::exp(p[1] * d[0]);
        const double j[2] = {ex, p[0] * d[0] * ex};
        const double r = p[0] * ex - d[1];
        ss += r * r;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b) jtj[a][b] += j[a] * j[b];
    }
    const double s2 = ss / (data.size() - 2);
    const double det = jtj[0][0] * jtj[1][1] - jtj[0][1] * jtj[1][0];
    const Matrix& cov = e.getEstimCov();
    EXPECT_NEAR(s2 * jtj[1][1] / det, cov.at(0, 0), 1e-6 * s2 * jtj[1][1] / det);
    EXPECT_NEAR(-s2 * jtj[0][1] / det, cov.at(0, 1), 1e-6 * std::fabs(s2 * jtj[0][1] / det));
    EXPECT_NEAR(s2 * jtj[0][0] / det, cov.at(1, 1), 1e-6 * s2 * jtj[0][0] / det);
    EXPECT_DOUBLE_EQ(std::sqrt(s2), e.getLMSolver().getSEUWAfter());
    EXPECT_EQ(data.size(), e.getCostFun().getNbEquations());

    e.setInitParams(vec({1.0, 0.0}));
    EXPECT_TRUE(raises([&] { e.getLMSolver(); }, "Call estim before use"));
    EXPECT_TRUE(raises([&] { e.getCostFun(); }, "Call estim before use"));
}

TEST(NLEstimatorTest, SolverErrorEndFailsButReplacesParameters)
{
    ExpEstimator e;
    auto* solver = new LMMinPack;
    solver->setNbMaxIter(0);  // improper input: EndError
    e.setLMSolver(solver);
    e.setDataColl(expData());
    e.setInitParams(vec({1.5, 0.1}));
    EXPECT_FALSE(e.estim());
    EXPECT_TRUE(raises([&] { e.getEstimParams(); }, "Call estim before use"));

    auto* limited = new LMMinPack;
    limited->setNbMaxIter(2);  // evaluation limit: EndWarning still counts
    e.setLMSolver(limited);
    e.setLMSolver(limited);  // handing back the held solver keeps it
    EXPECT_TRUE(e.estim());
    EXPECT_EQ(LMSolver::EndWarning, e.getLMSolver().getEndFlag());
}

TEST(NLEstimatorTest, MissingCostFunctionIsRefused)
{
    ExpEstimator e(false);
    e.setDataColl(expData());
    e.setInitParams(vec({1.0, 0.0}));
    EXPECT_TRUE(raises([&] { e.estim(); }, "Set costFun before use"));
}
