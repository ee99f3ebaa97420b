/*
 * Runs the stereo head estimation on synthetic scenes with known truth and checks the result, the
 * outlier flags and the refusals. Calib draws bar poses, images them with the true cameras and
 * hands the controller the nominal ones, so the optical centres have something to recover. truth()
 * and estimated() lay out the ten parameters in the same order as the covariance, which lets a
 * test compare them index by index. A result can be read after a successful estimRigidTx and until
 * the observations change.
 */
#include "scalebar/RodGaugeCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "library/processing/math/Euler.h"
#include "scalebar/CFRodGauge.h"
#include "scalebar/RodGaugeError.h"
#include "testing/StereoHead.h"
#include "testing/TestSupport.h"

using sbc::RodGaugeCtrl;
using sbc::ScaleBarObs;
using testsupport::raises;

namespace {

Vector rodGaugeCtrlTestV2(double u, double v)
{
    Vector r(2);
    r[0] = u;
    r[1] = v;
    return r;
}

// A stereo head whose true optical centres differ from the nominal ones the
// controller starts from, and two bars ("horiz", 1000 mm; "45deg", 800 mm)
// seen in random poses 1.4 m to 2.4 m in front of it.
struct Calib {
    Vector nominal0 = stereohead::cameraParams(0);
    Vector nominal1 = stereohead::cameraParams(1);
    Vector true0 = stereohead::cameraParams(0);
    Vector true1 = stereohead::cameraParams(1);
    Vector tx = stereohead::stereoTx(300.0, 0.12);
    // Shared with the controller, which writes its status into these same objects, so a test can
    // look up obs[i] after the run.
    std::vector<boost::shared_ptr<ScaleBarObs>> obs;
    // Runs parallel to obs; true where a gross error was put in.
    std::vector<bool> injected;

    Calib(int poses, double noise, double outlierRatio, unsigned seed = 3)
    {
        // Four different shifts of 2.5 to 4 px, so a swapped coordinate or camera would show in
        // the recovered centres.
        true0[2] += 4.0;
        true0[3] -= 3.0;
        true1[2] -= 2.5;
        true1[3] += 3.5;
        tx[0] = 0.01;
        tx[2] = -0.02;
        tx[4] = 4.0;
        // The seed makes a run repeatable, though the standard leaves the algorithms of the
        // distributions to the library, so scenes can differ between platforms.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> uni(-1.0, 1.0);
        // A normal distribution needs a deviation above zero, so 1.0 takes the place of a noise of
        // 0; it is then not drawn from.
        std::normal_distribution<double> gauss(0.0, noise > 0 ? noise : 1.0);
        for (int p = 0; p < poses; ++p) {
            for (int b = 0; b < 2; ++b) {
                const double length = b == 0 ? 1000.0 : 800.0;
                const double tilt = b == 0 ? 0.0 : M_PI / 4;
                const double angle = tilt + 0.3 * uni(rng);
                const double depth = 0.4 * uni(rng);
                const Vector c =
                    stereohead::point(200.0 * uni(rng), 150.0 * uni(rng), 1900.0 + 500 * uni(rng));
                // The two angles give a unit direction, so the ends lie exactly one bar length
                // apart and setRealDist(length) holds without error.
                const Vector half = stereohead::point(0.5 * length * std::cos(angle) * std::cos(depth),
                                                      0.5 * length * std::sin(angle) * std::cos(depth),
                                                      0.5 * length * std::sin(depth));
                const Vector a = c - half, e = c + half;
                Vector m[4];  // Pt0Img0, Pt1Img0, Pt0Img1, Pt1Img1
                m[0] = measure(a, true0, nullptr);
                m[1] = measure(e, true0, nullptr);
                m[2] = measure(a, true1, &tx);
                m[3] = measure(e, true1, &tx);
                if (noise > 0)
                    for (auto& x : m) {
                        x[0] += noise * gauss(rng) / (noise > 0 ? 1.0 : 1.0);
                        x[1] += noise * gauss(rng);
                    }
                // The draw lies in [0, 1), so a ratio of 0 makes no gross errors.
                const bool gross = std::uniform_real_distribution<double>(0, 1)(rng) < outlierRatio;
                // Moves one of the four image points by 8 to 18 px, downwards in v for even poses
                // and upwards in value for odd ones; pose 5 shifts m[1] by a positive amount. The
                // baseline runs mainly along x, so an error in v breaks the epipolar constraint,
                // while one in u would mostly slide along it.
                if (gross) m[p % 4][1] += (p % 2 ? 1 : -1) * (8.0 + 10.0 * std::fabs(uni(rng)));
                auto o = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs);
                o->setScaleBarPairId(sbc::ScaleBarPairId(b == 0 ? "horiz" : "45deg", "A", "B"));
                o->setPoseId(std::to_string(p));
                o->set2DPoints(m[0], m[1], m[2], m[3]);
                o->setRealDist(length);
                obs.push_back(o);
                injected.push_back(gross);
            }
        }
    }

    // A null stereo means camera 0, whose frame the points are given in. Distortion is applied to
    // the projected pixel, so the order of the two calls matters.
    static Vector measure(const Vector& x0, const Vector& cam, const Vector* stereo)
    {
        double u, v;
        stereohead::project(cam, stereo ? stereohead::toCam1(*stereo, x0) : x0, u, v);
        stereohead::distort(cam, u, v);
        return rodGaugeCtrlTestV2(u, v);
    }

    void feed(RodGaugeCtrl& ctrl) const
    {
        ctrl.setCamParams(nominal0, nominal1);
        for (const auto& o : obs) ctrl.addScaleBarObs(o);
    }

    // Three angles, three translations, then the centres of camera 0 and camera 1.
    Vector truth() const
    {
        Vector t(10);
        for (int i = 0; i < 6; ++i) t[i] = tx[i];
        t[6] = true0[2];
        t[7] = true0[3];
        t[8] = true1[2];
        t[9] = true1[3];
        return t;
    }
};

// Needs a run with the optical centres switched on, since getEstimCamParams0 throws otherwise.
Vector estimated(const RodGaugeCtrl& ctrl)
{
    const MatrixTH& m = ctrl.getEstimRigidTx();
    const Euler e = m.getEuler();
    const Vector t = m.getVectorPos();
    Vector v(10);
    v[0] = e.getRoulis();
    v[1] = e.getTangage();
    v[2] = e.getLacet();
    for (int i = 0; i < 3; ++i) v[3 + i] = t[i];
    v[6] = ctrl.getEstimCamParams0()[2];
    v[7] = ctrl.getEstimCamParams0()[3];
    v[8] = ctrl.getEstimCamParams1()[2];
    v[9] = ctrl.getEstimCamParams1()[3];
    return v;
}

}  // namespace

TEST(RodGaugeCtrl, RecoversHeadAndFlagsOutliers)
{
    // 200 poses of two bars give 400 observations, about 20 of them with a gross error at a ratio
    // of 0.05.
    const Calib scene(200, 0.02, 0.05);
    RodGaugeCtrl ctrl;
    scene.feed(ctrl);
    ctrl.setBoolEstimOpticalCenters(true);
    ASSERT_TRUE(ctrl.estimRigidTx());
    EXPECT_EQ(ctrl.getResultFlag(), RodGaugeCtrl::EstimSucceeded);
    const Vector est = estimated(ctrl);
    const Vector truth = scene.truth();
    const Matrix& cov = ctrl.getCovMatrix();
    for (int i = 0; i < 10; ++i) {
        const double sigma = std::sqrt(cov[i][i]);
        EXPECT_GT(sigma, 0.0) << i;
        // The covariance is tested along with the values: a deviation that is too small fails
        // here, and the bound of 1 px below stops a large one from hiding a bad centre.
        EXPECT_LE(std::fabs(est[i] - truth[i]), 3.0 * sigma) << i << " sigma " << sigma;
    }
    // The centres moved from the nominal ones (3 to 4 px off) to the true ones.
    for (int i = 6; i < 10; ++i) EXPECT_NEAR(est[i], truth[i], 1.0) << i;
    int flagged = 0, injected = 0;
    for (size_t i = 0; i < scene.obs.size(); ++i) {
        if (!scene.injected[i]) continue;
        ++injected;
        flagged += scene.obs[i]->getObsStatus() != ScaleBarObs::Inlier;
    }
    EXPECT_GT(injected, 10);
    // Every injected error has to be flagged. Good observations that were rejected as well are not
    // counted here.
    EXPECT_EQ(flagged, injected);
    EXPECT_LT(ctrl.getEpipolarRMSAfter(), 0.05);
    EXPECT_LT(ctrl.getMetricRMSAfter(), 0.5);
    EXPECT_GT(ctrl.getGlobalNonLinearSeuw(), 0.0);
}

TEST(RodGaugeCtrl, ExactOnNoiseFreeData)
{
    const Calib scene(60, 0.0, 0.0);
    RodGaugeCtrl ctrl;
    scene.feed(ctrl);
    ctrl.setBoolEstimOpticalCenters(true);
    ASSERT_TRUE(ctrl.estimRigidTx());
    const Vector est = estimated(ctrl);
    const Vector truth = scene.truth();
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(est[i], truth[i], 1e-6) << i;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(est[i], truth[i], 1e-9) << i;
    for (int i = 6; i < 10; ++i) EXPECT_NEAR(est[i], truth[i], 1e-5) << i;
    // Of the 120 observations up to 20 may be rejected, even though the data are exact.
    EXPECT_GE(sbc::countNbObsByStatus(ctrl.getScaleBarObsColl(), ScaleBarObs::Inlier), 100u);
}

TEST(RodGaugeCtrl, FixedOpticalCentresAndResultGuards)
{
    RodGaugeCtrl ctrl;
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { ctrl.estimRigidTx(); },
                                           "Set camera parameters before use"));
    // An exception is no outcome of a run, so the flag does not change.
    EXPECT_EQ(ctrl.getResultFlag(), RodGaugeCtrl::NotEstimated);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { ctrl.setCamParams(Vector(9), Vector(10)); },
                                           "Invalid camera parameters vector size"));
    const Calib scene(30, 0.0, 0.0);
    scene.feed(ctrl);
    // 30 poses of two bars are 60 observations, with four equations for each.
    EXPECT_EQ(ctrl.getNbEpipolarEquations(), 240u);
    ASSERT_TRUE(ctrl.estimRigidTx());
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { ctrl.getEstimCamParams0(); },
                                           "Optical centers not estimated, can't get estim cam params"));
    // Nominal centres: a small but real error remains.
    EXPECT_NEAR(ctrl.getEstimRigidTx().getVectorPos()[0], scene.tx[3], 5.0);
    // Six parameters are left when the centres stay fixed.
    EXPECT_EQ(ctrl.getCovMatrix().getNbRow(), 6u);

    // The result has to move along with the observations, as the flag shows.
    RodGaugeCtrl moved(std::move(ctrl));
    EXPECT_EQ(moved.getResultFlag(), RodGaugeCtrl::EstimSucceeded);
    // Any added observation withdraws the result, even one the controller already holds. The horiz
    // bar now has 31 entries, so clearing it leaves the 30 of the other bar.
    moved.addScaleBarObs(scene.obs[0]);
    EXPECT_TRUE(raises<sbc::RodGaugeError>([&] { moved.getEstimRigidTx(); },
                                           "Call estimRigidTx before use"));
    // Values other than the defaults, so that the reset by clearAll below can be seen.
    moved.getCostFun().setWeights(1.0, 2.0);
    moved.clearObs("horiz");
    EXPECT_EQ(sbc::countNbObs(moved.getScaleBarObsColl()), 30u);
    EXPECT_EQ(sbc::countNbObs(moved.getScaleBarObsColl(), "horiz"), 0u);
    moved.clearAll();
    EXPECT_EQ(moved.getCostFun().getEpipolarWeight(), 0.025);
    EXPECT_EQ(moved.getCostFun().getMetricWeight(), 0.1);
    EXPECT_TRUE(sbc::countNbObs(moved.getScaleBarObsColl()) == 0);
    // Camera parameters stay set: the refusal is now about the data.
    const std::string refusal = testsupport::errorMessage([&] { moved.estimRigidTx(); });
    EXPECT_NE(refusal, "");
    EXPECT_NE(refusal, "Set camera parameters before use");
}

TEST(RodGaugeCtrl, TooFewData)
{
    {
        const Calib scene(4, 0.0, 0.0);  // 8 observations
        RodGaugeCtrl ctrl;
        scene.feed(ctrl);
        EXPECT_TRUE(raises<Error>([&] { ctrl.estimRigidTx(); },
                                  "Too few data to compute robust estimation"));
        EXPECT_EQ(ctrl.getResultFlag(), RodGaugeCtrl::NotEstimated);
    }
    {
        // A pair with one usable observation in the scale step.
        const Calib scene(20, 0.0, 0.0);
        RodGaugeCtrl ctrl;
        scene.feed(ctrl);
        // A copy, so the new pair id does not change the observation the controller already
        // shares. The 40 others get the run past the first count; the new pair, with its single
        // entry, stops it.
        auto lone = boost::shared_ptr<ScaleBarObs>(new ScaleBarObs(*scene.obs[0]));
        lone->setScaleBarPairId(sbc::ScaleBarPairId("horiz", "A", "C"));
        ctrl.addScaleBarObs(lone);
        EXPECT_TRUE(raises<Error>([&] { ctrl.estimRigidTx(); },
                                  "Too few data to compute robust estimation"));
    }
}
