/*
 * Checks two estimators on data whose answer is known beforehand: the mean and covariance of a
 * point set, and the fixed point shared by a set of poses. Both are driven the same way, data
 * first, then the estimation, then its parameters and covariance, while small subclasses make the
 * protected residuals callable. Refused sizes and a degenerate set of poses are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "detection/CentroidEstimator.h"
#include "detection/InvariantPointEstimator.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using testsupport::vec;

// Opens the protected residuals.
class CiCentroid : public CentroidEstimator {
public:
    using CentroidEstimator::CentroidEstimator;
    using CentroidEstimator::computeResiduals;
};

class CiInvariant : public InvariantPointEstimator {
public:
    using InvariantPointEstimator::computeResiduals;
};

// The measure (R, t) with R = Euler(e) and R a + t = b.
Vector ciMeasure(double e0, double e1, double e2, const Vector& a, const Vector& b)
{
    const MatrixR R(Euler(e0, e1, e2));
    // Solving R a + t = b for t makes the pose carry a to b whatever the angles are.
    const Vector t = b - R * a;
    return vec({e0, e1, e2, t[0], t[1], t[2]});
}

TEST(CentroidEstimator, MeanAndPopulationCovarianceOfRandomSets)
{
    // The fixed seed makes the generator yield the same sequence in each run, so a failure can be
    // repeated.
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    for (unsigned int d : {1u, 3u, 5u}) {
        for (unsigned int n : {2u, 7u, 40u}) {
            std::vector<Vector> pts(n, Vector(d));
            for (auto& p : pts)
                for (unsigned int j = 0; j < d; ++j) p[j] = u(gen);
            CentroidEstimator est(d);
            est.setDataColl(pts);
            ASSERT_TRUE(est.estim());
            std::vector<double> m(d, 0.0);
            for (const auto& p : pts)
                for (unsigned int j = 0; j < d; ++j) m[j] += p[j] / n;
            for (unsigned int j = 0; j < d; ++j) {
                EXPECT_NEAR(est.getEstimParams()[j], m[j], 1e-12);
                for (unsigned int k = 0; k < d; ++k) {
                    double c = 0.0;
                    for (const auto& p : pts) c += (p[j] - m[j]) * (p[k] - m[k]);
                    // The sum is divided by n, not n - 1: the set is taken as the whole
                    // population.
                    EXPECT_NEAR(est.getEstimCov()[j][k], c / n, 1e-9) << d << " " << n;
                }
            }
        }
    }
    CentroidEstimator two(3);
    // Worked case: the mean is (1, 0, 0) and both points lie 1 away along x, so the variance is (1
    // + 1) / 2 = 1. Dividing by n - 1 would give 2.
    two.setDataColl({vec({0, 0, 0}), vec({2, 0, 0})});
    ASSERT_TRUE(two.estim());
    EXPECT_EQ(testsupport::maxAbsDiff(two.getEstimCov(),
                                      testsupport::mat(3, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0})),
              0.0);
}

TEST(CentroidEstimator, DataAndResidualSizes)
{
    CiCentroid est(3);
    EXPECT_TRUE(raises([&] { est.setDataColl({vec({1, 2, 3}), vec({1, 2})}); },
                       "Invalid vector dimension"));
    est.setDataColl({vec({0, 0, 0}), vec({3, 4, 0}), vec({0, 0, 2})});
    Vector r(3);
    est.computeResiduals(vec({0, 0, 0}), r);
    // Residuals are distances to the given point, for example sqrt(9 + 16) = 5 for (3, 4, 0).
    EXPECT_EQ(testsupport::values(r), (std::vector<double>{0, 5, 2}));

    // The three points need a residual vector of size 3. The -7 filling shows that a refused
    // vector is neither resized nor written, even when it is too long rather than too short.
    for (unsigned int size : {0u, 2u, 4u}) {
        Vector wrong(size);
        for (unsigned int i = 0; i < size; ++i) wrong[i] = -7.0;
        EXPECT_TRUE(raises([&] { est.computeResiduals(vec({0, 0, 0}), wrong); },
                           "Invalid vector dimension"));
        ASSERT_EQ(wrong.size(), size);
        for (unsigned int i = 0; i < size; ++i) EXPECT_EQ(wrong[i], -7.0);
    }
}

TEST(InvariantPointEstimator, PosesAboutKnownPointGiveItBack)
{
    const Vector a = vec({120.5, -33.25, 1800.0});
    const Vector b = vec({4.5, -2.0, 150.0});
    // Each pose gives three equations R a - b = -t for the six unknowns. The first set turns about
    // one axis at a time, the second mixes the axes.
    const std::vector<std::vector<Vector>> sets = {
        {ciMeasure(0.3, 0, 0, a, b), ciMeasure(0, 0.4, 0, a, b), ciMeasure(0, 0, -0.5, a, b)},
        {ciMeasure(0.1, -0.2, 0.3, a, b), ciMeasure(-0.4, 0.2, 0.1, a, b),
         ciMeasure(0.2, 0.5, -0.3, a, b), ciMeasure(-0.1, -0.3, -0.2, a, b)},
    };
    for (const auto& data : sets) {
        CiInvariant est;
        est.setDataColl(data);
        ASSERT_TRUE(est.estim());
        const Vector& p = est.getEstimParams();
        // Parameters 0 to 2 are the point before the pose is applied, 3 to 5 the point it lands
        // on.
        EXPECT_LT(testsupport::maxAbsDiff(p(0, 3), a), 1e-9);
        EXPECT_LT(testsupport::maxAbsDiff(p(3, 3), b), 1e-9);
        Vector r(1);  // resized to the number of data
        est.computeResiduals(p, r);
        ASSERT_EQ(r.size(), data.size());
        for (unsigned int i = 0; i < r.size(); ++i) EXPECT_LT(r[i], 1e-9);
        EXPECT_EQ(est.getEstimCov().getNbRow(), 6u);
    }
}

TEST(InvariantPointEstimator, OneRotationAndBadSizes)
{
    const Vector a = vec({10, 20, 30});
    CiInvariant est;
    std::vector<Vector> same;
    // The rotation stays the same and only the translation changes. A shift d of a can then be
    // offset by a shift R d of b in all equations, so no single answer exists and estim reports
    // false instead of throwing.
    for (int i = 0; i < 5; ++i) same.push_back(ciMeasure(0.2, 0.1, -0.3, a, vec({1.0 * i, 2.0 * i, 1.0})));
    est.setDataColl(same);
    EXPECT_FALSE(est.estim());

    EXPECT_TRUE(raises([&] { est.setDataColl({vec({1, 2, 3, 4, 5})}); },
                       "Invalid dataColl, vector size should be 6"));
    Vector r;
    EXPECT_TRUE(raises([&] { est.computeResiduals(vec({1, 2, 3}), r); },
                       "Invalid parameters, size of params must equal to 6"));
}

}  // namespace
