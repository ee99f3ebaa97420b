/*
 * Tests the scale estimator LScaleDist, alone and under LMedS, and the CFRodGauge cost function on
 * synthetic stereo observations. Scene projects known points through the test head, so the true
 * parameters are known and the residuals there must vanish. The CFRodGauge tests then move away
 * from the truth, remove the baseline or fix the optical centres, and compare residuals, counts
 * and weights. Refused input is checked by its exact message.
 */
#include "scalebar/CFRodGauge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/LMedS.h"
#include "scalebar/RodGaugeError.h"
#include "testing/StereoHead.h"
#include "testing/TestSupport.h"

using sbc::CFRodGauge;
using sbc::LScaleDist;
using sbc::ScaleBarObs;
using testsupport::raises;

namespace {

Vector v2(double u, double v)
{
    Vector r(2);
    r[0] = u;
    r[1] = v;
    return r;
}

// Observations of pairs of points of the test head, all inliers except the
// last, which is an FMOutlier.
struct Scene {
    sbc::ScaleBarObsColl coll;
    Vector cam0 = stereohead::cameraParams(0);
    Vector cam1 = stereohead::cameraParams(1);
    // Parameter order expected by the cost function: six values of the stereo transform, then
    // elements 2 and 3 of each camera's parameters, camera 0 first.
    Vector truth = Vector(10);

    Scene()
    {
        const Vector tx = stereohead::stereoTx();
        for (int i = 0; i < 6; ++i) truth[i] = tx[i];
        truth[6] = cam0[2];
        truth[7] = cam0[3];
        truth[8] = cam1[2];
        truth[9] = cam1[3];
        const auto pts = stereohead::grid(8);
        // Each observation takes two neighbouring grid points, 2k and 2k + 1, so the four use all
        // eight points once.
        for (int k = 0; k < 4; ++k) {
            const Vector& a = pts[2 * k];
            const Vector& b = pts[2 * k + 1];
            double ua0, va0, ua1, va1, ub0, vb0, ub1, vb1;
            stereohead::measure(a, ua0, va0, ua1, va1);
            stereohead::measure(b, ub0, vb0, ub1, vb1);
            auto obs = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs);
            obs->setScaleBarPairId(sbc::ScaleBarPairId("bar", "P" + std::to_string(k), "Q"));
            obs->set2DPoints(v2(ua0, va0), v2(ub0, vb0), v2(ua1, va1), v2(ub1, vb1));
            // The reference distance comes from the same 3D points as the projections, so the
            // metric residual is zero at the truth.
            obs->setRealDist((b - a).length());
            if (k == 3) obs->setObsStatus(ScaleBarObs::FMOutlier);
            coll[obs->getScaleBarPairId()].push_back(obs);
        }
    }
};

}  // namespace

TEST(LScaleDist, MeanRatioAndRefusals)
{
    LScaleDist est;
    est.setDistColl({0, 10, 20}, {0, 20, 40});
    ASSERT_TRUE(est.estim());
    // The pairs 10 to 20 and 20 to 40 each have ratio 2; the result fits the null pair counting as
    // ratio 1: (1 + 2 + 2) / 3 = 5 / 3.
    EXPECT_DOUBLE_EQ(est.getScale(), 5.0 / 3.0);
    Vector res(3);
    Vector two(1);
    two[0] = 2.0;
    // Residuals use the scale passed in, not the estimated 5 / 3: with 2, the pair 20 to 40 leaves
    // exactly 0.
    est.getResiduals(two, res);
    EXPECT_EQ(res[0], 0.0);
    EXPECT_EQ(res[2], 0.0);
    two[0] = -1.0;
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { est.getResiduals(two, res); },
                                           "Invalid scale, should be >= 0"));

    // Each row holds the two arguments of setDistColl and the expected message. The last two rows
    // put a null distance against a non-null one, once on each side; null against null is accepted
    // above.
    const std::pair<std::pair<std::vector<double>, std::vector<double>>, const char*> bad[] = {
        {{{1, 2}, {1}}, "Uncompatible data colls, sizes differ"},
        {{{1, -2}, {1, 2}}, "Invalid distance, should be >= 0"},
        {{{1, 2}, {1, -2}}, "Invalid distance, should be >= 0"},
        {{{1, 0}, {1, 5}}, "Invalid distance, non null distance compared with null one"},
        {{{5, 2}, {0, 2}}, "Invalid distance, non null distance compared with null one"},
    };
    for (const auto& c : bad) {
        LScaleDist e;
        EXPECT_TRUE(raises<sbc::RodGaugeError>(
            [&] { e.setDistColl(c.first.first, c.first.second); }, c.second))
            << c.second;
    }
}

TEST(LScaleDist, UnderLMedSIgnoresAWrongPair)
{
    std::vector<double> m, r;
    for (int i = 1; i <= 9; ++i) {
        m.push_back(100.0 * i);
        r.push_back(100.0 * i * 1.002);
    }
    // The tenth pair has ratio 1.8 against 1.002 for the others. A mean over all ten would be
    // 1.0818, so the 1e-9 tolerance below is met just when this pair is left out.
    m.push_back(500.0);
    r.push_back(900.0);
    LScaleDist est;
    est.setDistColl(m, r);
    LMedS lmeds;
    lmeds.setEstimator(&est);
    ASSERT_TRUE(lmeds.robustEstimation());
    EXPECT_NEAR(lmeds.getEstimParams()[0], 1.002, 1e-9);
    EXPECT_TRUE(lmeds.isOutlier(9));
    EXPECT_EQ(lmeds.getNbOutliers(), 1u);
}

TEST(CFRodGauge, RefusalsBeforeAndAtInit)
{
    CFRodGauge cf;
    EXPECT_EQ(cf.getEpipolarWeight(), 0.025);
    EXPECT_EQ(cf.getMetricWeight(), 0.1);
    EXPECT_TRUE(cf.getBoolAnaDer() == false);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { cf.getNbMetricEquation(); },
                                           "Call init before use"));
    // Ten values are accepted once init has run, as the later tests show, but not before it.
    Vector p(10), out;
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { cf.getEpipolarResiduals(p, out); },
                                           "Invalid vector size"));
    Scene s;
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { cf.init(Vector(9), s.cam1, &s.coll); },
                                           "Invalid camera parameter vector size"));
    // Zero is refused as well as a negative value, since the residuals are divided by these
    // weights.
    for (const auto& w : {std::make_pair(-1.0, 0.1), std::make_pair(0.1, 0.0),
                          std::make_pair(0.0, 0.1)})
        EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { cf.setWeights(w.first, w.second); },
                                               "Invalid weights, should be >=0"));
    // Two of the refused pairs held one valid weight of 0.1. Finding the defaults here shows that
    // a refused call stores neither value.
    EXPECT_EQ(cf.getEpipolarWeight(), 0.025);
    EXPECT_EQ(cf.getMetricWeight(), 0.1);
    // After init, ten variables are estimated, so a vector of six is refused.
    cf.init(s.cam0, s.cam1, &s.coll);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { cf.getMetricResiduals(Vector(6), out); },
                                           "Invalid vector size"));
}

TEST(CFRodGauge, ResidualsAtTruthAndAwayFromIt)
{
    Scene s;
    CFRodGauge cf;
    cf.init(s.cam0, s.cam1, &s.coll);
    // Three inliers give four epipolar equations and one metric equation each: 12 + 3 = 15. The
    // outlier is not counted.
    EXPECT_EQ(cf.getNbEquations(), 15u);
    EXPECT_EQ(cf.getNbVariables(), 10u);
    EXPECT_EQ(cf.getNbEpipolarEquation(), 12u);
    EXPECT_EQ(cf.getNbMetricEquation(), 3u);

    const Vector& atTruth = cf.getFunValue(s.truth);
    for (unsigned i = 0; i < atTruth.size(); ++i) EXPECT_NEAR(atTruth[i], 0.0, 1e-6) << i;

    Vector p = s.truth;
    p[1] += 0.002;  // turns the head: epipolar and metric errors
    p[3] *= 1.01;
    p[7] += 3.0;
    Vector e, m;
    cf.getEpipolarResiduals(p, e);
    cf.getMetricResiduals(p, m);
    ASSERT_EQ(e.size(), 12u);
    ASSERT_EQ(m.size(), 3u);
    // Order of one observation: target 0 both ways, then target 1.
    const ScaleBarObs& first = *s.coll.begin()->second[0];
    // Indices 1 and 2 tell the two possible orders apart: grouping by direction instead of by
    // target would swap these two values.
    EXPECT_EQ(e[1], first.getEpipolarResidualsPt0Img1ToImg0());
    EXPECT_EQ(e[2], first.getEpipolarResidualsPt1Img0ToImg1());
    // Makes sure the moved parameters really produce a metric error, so the weight checks below do
    // not just compare zeros.
    EXPECT_GT(std::fabs(m[0]), 1e-3);
    const Vector f = cf.getFunValue(p);
    // The function value holds the 12 epipolar residuals first, then the 3 metric ones, each
    // divided by its weight. A smaller weight therefore makes its equations count more.
    for (unsigned i = 0; i < 12; ++i) EXPECT_DOUBLE_EQ(f[i], e[i] / 0.025);
    for (unsigned i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(f[12 + i], m[i] / 0.1);
    cf.setWeights(0.05, 0.2);
    const Vector g = cf.getFunValue(p);
    EXPECT_DOUBLE_EQ(g[0], e[0] / 0.05);
    // Index 14 is the last metric equation, 12 + 2.
    EXPECT_DOUBLE_EQ(g[14], m[2] / 0.2);
    // The outlier is recomputed too but adds nothing.
    EXPECT_EQ(s.coll.rbegin()->second[0]->getEpipolarStatus(), ScaleBarObs::Done);
    // The caller's vectors are not changed by the optical-centre updates.
    EXPECT_EQ(s.cam0[3], stereohead::cameraParams(0)[3]);
}

// With a null transform the epipolar computation fails, and each residual takes the fixed value
// 1e6, the metric ones included. An optimiser thus sees a large finite cost instead of an
// exception.
TEST(CFRodGauge, FailedEpipolarGivesLargeResiduals)
{
    Scene s;
    CFRodGauge cf;
    cf.init(s.cam0, s.cam1, &s.coll);
    Vector p = s.truth;
    for (int i = 0; i < 6; ++i) p[i] = 0.0;  // no baseline: no epipolar line
    Vector e, m;
    cf.getEpipolarResiduals(p, e);
    cf.getMetricResiduals(p, m);
    for (unsigned i = 0; i < e.size(); ++i) EXPECT_EQ(e[i], 1e6);
    for (unsigned i = 0; i < m.size(); ++i) EXPECT_EQ(m[i], 1e6);
}

TEST(CFRodGauge, FixedOpticalCentres)
{
    Scene s;
    CFRodGauge cf;
    cf.init(s.cam0, s.cam1, &s.coll);
    cf.setBoolEstimOpticalCenters(false);
    EXPECT_EQ(cf.getNbVariables(), 6u);
    EXPECT_EQ(cf.getNbTotVariables(), 10u);
    // Passes just the first six values. The optical centres then stay those given to init, which
    // equal the true ones, so the residuals still vanish.
    const Vector& f = cf.getFunValue(s.truth(0u, 6u));
    for (unsigned i = 0; i < f.size(); ++i) EXPECT_NEAR(f[i], 0.0, 1e-6);
    // The switch works both ways after init, without a second init.
    cf.setBoolEstimOpticalCenters(true);
    EXPECT_EQ(cf.getNbVariables(), 10u);
}
