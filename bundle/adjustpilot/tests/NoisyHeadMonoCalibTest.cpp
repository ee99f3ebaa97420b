/*
 * Calibrates one simulated camera from noisy observations with four controllers, dense and sparse,
 * with known or with estimated points, and compares the result with the true scene. The typed
 * fixture holds the parameter collections; its calibrate() fixes the gauge, perturbs the scene,
 * hands the collections over and solves, in that order. The tests then judge errors in units of
 * the estimated sigmas, so a wrong covariance fails as well as a wrong value. Two of them also
 * read the logged parameter table, for which the log capture has to exist before the solve.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "bundle/adjustpilot/AutoCalibCtrl.h"
#include "bundle/adjustpilot/MonoCalibCtrl.h"
#include "bundle/adjustpilot/SparseAutoCalibCtrl.h"
#include "bundle/adjustpilot/SparseMonoCalibCtrl.h"
#include "bundle/adjustpilot/tests/CalibTableCheck.h"
#include "bundle/adjustpilot/tests/StereoHeadScene.h"
#include "testing/TestSupport.h"

using stereocaltest::SceneOptions;
using stereocaltest::StereoHeadScene;

namespace {

SceneOptions monoOptions(vis::LightMode mode = vis::FirstLightMode)
{
    SceneOptions o;
    o.nbCameras = 1;
    o.lightMode = mode;
    return o;
}

// Mono calibration and auto-calibration, dense and sparse, behind one call:
// the auto-calibration controllers also get the 3D objects.
template <class Ctrl>
struct Mono;
// The unnamed last parameter takes the 3D objects and drops them: here the points are constants,
// but the fixture calls set() with the same arguments for each controller.
template <>
struct Mono<bctrl::MonoCalibCtrl> {
    static void set(bctrl::MonoCalibCtrl& c, StereoHeadScene& s, bdl::ParamsColl& models,
                    bdl::ParamsColl& frames, bdl::ParamsColl&)
    {
        c.setDataColl(models, frames, s.cameras[0]);
    }
};
template <>
struct Mono<bctrl::SparseMonoCalibCtrl> {
    static void set(bctrl::SparseMonoCalibCtrl& c, StereoHeadScene& s, bdl::ParamsColl& models,
                    bdl::ParamsColl& frames, bdl::ParamsColl&)
    {
        c.setDataColl(models, frames, s.cameras[0]);
    }
};
// setDataColl wants the objects before the frames, the reverse of set()'s own order. The
// collections share one type, so a swap would still compile.
template <>
struct Mono<bctrl::AutoCalibCtrl> {
    static void set(bctrl::AutoCalibCtrl& c, StereoHeadScene& s, bdl::ParamsColl& models,
                    bdl::ParamsColl& frames, bdl::ParamsColl& objects)
    {
        c.setDataColl(models, objects, frames, s.cameras[0]);
    }
};
template <>
struct Mono<bctrl::SparseAutoCalibCtrl> {
    static void set(bctrl::SparseAutoCalibCtrl& c, StereoHeadScene& s, bdl::ParamsColl& models,
                    bdl::ParamsColl& frames, bdl::ParamsColl& objects)
    {
        c.setDataColl(models, objects, frames, s.cameras[0]);
    }
};

template <class Ctrl>
class NoisyHeadMonoCalibration : public ::testing::Test {
protected:
    // Decides both what calibrate() perturbs and which points the test expects to have been
    // estimated rather than left untouched.
    static constexpr bool kAuto = std::is_same<Ctrl, bctrl::AutoCalibCtrl>::value ||
                                  std::is_same<Ctrl, bctrl::SparseAutoCalibCtrl>::value;

    void setData(Ctrl& ctrl, StereoHeadScene& s)
    {
        models = s.models();
        frames = s.frameTxs();
        objects = s.objects3D();
        Mono<Ctrl>::set(ctrl, s, models, frames, objects);
    }

    // Solves a perturbed scene; the auto-calibration moves the points as
    // well, with the gauge held by frame 0 and three control points.
    void calibrate(StereoHeadScene& s, Ctrl& ctrl)
    {
        s.frames[0]->setEstimFlags(false);
        // Frame 0 holds six of the seven free degrees (rotation and translation). The scale stays
        // open, since points and frames enlarged together give the same images; the distances
        // between the three fixed points settle it.
        for (int i = 0; i < 3; ++i) s.points[i]->setEstimFlags(false);
        StereoHeadScene::Perturbation p;
        p.cameras = p.frames = true;
        // With known points an offset could not be estimated away and would end up in the
        // residuals and the camera, so they are moved only for the auto-calibration.
        p.points = kAuto;
        s.perturb(p);
        // Comes after perturb because setDataColl captures the start values that the Init row of
        // the table shows.
        setData(ctrl, s);
        ctrl.solve();
    }

    bdl::ParamsColl models, frames, objects;
};

using MonoCtrls = ::testing::Types<bctrl::MonoCalibCtrl, bctrl::SparseMonoCalibCtrl,
                                   bctrl::AutoCalibCtrl, bctrl::SparseAutoCalibCtrl>;
TYPED_TEST_SUITE(NoisyHeadMonoCalibration, MonoCtrls);

TYPED_TEST(NoisyHeadMonoCalibration, RecoversTheCameraWithinThreeSigma)
{
    StereoHeadScene s(monoOptions());
    TypeParam ctrl;
    this->calibrate(s, ctrl);

    const double noise = s.options.noise;
    // A correct fit leaves residuals of about the size of the noise. The upper bound catches a
    // poor fit, the lower one a fit that swallowed noise or residuals scaled wrongly.
    EXPECT_GT(ctrl.getRms(), 0.7 * noise);
    EXPECT_LT(ctrl.getRms(), 1.3 * noise);
    EXPECT_LE(ctrl.getNbOutliers(), 2u);  // the data filter may flag a noisy one
    std::vector<double> z;
    stereocaltest::addErrors(*s.cameras[0], s.trueCams[0], z);
    stereocaltest::expectWithinSigmas(z, 3.0, "camera");
    // Precise enough to mean something: the start was 5 px off.
    const Matrix& cov = s.cameras[0]->getCovMatrix();
    // Index 2 is Cu and index 5 is K1, in the order of the table header below. Without these
    // bounds a hugely inflated covariance would let any error pass the sigma test.
    EXPECT_LT(std::sqrt(cov[2][2]), 1.0);
    EXPECT_LT(std::sqrt(cov[5][5]), 0.01);
    // Camera 0 sits at the sensor's origin: its frames are the poses.
    z.clear();
    // Starts at 1 because frame 0 was held fixed and is no estimate.
    for (std::size_t k = 1; k < s.frames.size(); ++k)
        stereocaltest::addErrors(*s.frames[k], s.truePoses[k], z);
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        // Points 0 to 2 are control points even in the auto-calibration, so they must equal the
        // truth exactly, as must each point of a plain mono calibration.
        if (this->kAuto && i >= 3)
            stereocaltest::addErrors(*s.points[i], s.truePoints[i], z);
        else
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(s.points[i]->getParams()[j], s.truePoints[i][j]) << "known point moved";
    }
    // Wider than the camera's limit because many more values are tested: a normal value passes 3
    // sigma about once in 370 draws, 4 sigma about once in 16000.
    stereocaltest::expectWithinSigmas(z, 4.0, "frames and points");
}

TYPED_TEST(NoisyHeadMonoCalibration, VisibleModeUsesTheSecondBlockAndLogsItsTable)
{
    StereoHeadScene s(monoOptions(vis::SecondLightMode));
    testsupport::LogCapture log("AdjustPilot");
    TypeParam ctrl;
    this->calibrate(s, ctrl);
    EXPECT_EQ(ctrl.getLightMode(), vis::SecondLightMode);
    std::vector<double> z;
    // The camera holds one block of ten values per light mode. The offset 10 selects the second,
    // matching the covariance indices 10 to 19 used for the Sigma row.
    stereocaltest::addErrors(*s.cameras[0], s.trueCams[0], z, 10);
    stereocaltest::expectWithinSigmas(z, 3.0, "camera, second block");

    const auto table = stereocaltest::recordsFrom(
        log.messages(20000),
        "Parameters for camera " + s.cameras[0]->getIdentity() + " with LightMode Visible", 5);
    // Title, header, Init, Estim and Sigma. It is an ASSERT because the rows are indexed below.
    ASSERT_EQ(table.size(), 5u);
    EXPECT_EQ(table[1], stereocaltest::headerRow(
                            {"Au", "Av", "Cu", "Cv", "Af", "K1", "K2", "K3", "P1", "P2"}));
    // Eleven cells of 15 characters: the label column and ten values.
    EXPECT_EQ(table[1].size(), 165u);
    // The start values as calibrate perturbed them: distortion zeroed.
    ASSERT_GE(table[2].size(), 15u * 11);
    // Skips the label and Au to Af, 6 * 15 = 90 characters, and so starts at K1. Five zeros padded
    // to 15 characters make up the other 75 of the 165.
    EXPECT_EQ(table[2].substr(15 * 6), std::string("0") + std::string(14, ' ') + "0" +
                                           std::string(14, ' ') + "0" + std::string(14, ' ') + "0" +
                                           std::string(14, ' ') + "0" + std::string(14, ' '));
    stereocaltest::expectValueRow(table[3],
                                  "Estim : ", s.cameras[0]->getParams(vis::SecondLightMode));
    const Matrix& cov = s.cameras[0]->getCovMatrix();
    Vector sigma(10, Vector::ZERO);
    for (int i = 0; i < 10; ++i) sigma[i] = std::sqrt(cov[10 + i][10 + i]);
    stereocaltest::expectValueRow(table[4], "Sigma : ", sigma);
}

TYPED_TEST(NoisyHeadMonoCalibration, InitRowHoldsTheValuesCapturedBySetDataColl)
{
    StereoHeadScene s(monoOptions());
    testsupport::LogCapture log("AdjustPilot");
    TypeParam ctrl;
    // Called directly instead of through calibrate(), so nothing is perturbed and the captured
    // values are the scene's own.
    this->setData(ctrl, s);
    s.cameras[0]->setParams(vis::FirstLightMode, Vector(10, Vector::ZERO));  // after capture
    // Puts usable values back before the solve, which could not start from a camera with zero
    // focal lengths.
    s.setTrueValues();
    ctrl.solve();
    const auto table = stereocaltest::recordsFrom(
        log.messages(20000),
        "Parameters for camera " + s.cameras[0]->getIdentity() + " with LightMode IR", 5);
    ASSERT_EQ(table.size(), 5u);
    // Compares the whole row as text, so number format and padding count as well as the values, in
    // header order from Au = 1500 to P2 = -0.0002.
    EXPECT_EQ(table[2], stereocaltest::cell("Init : ") + stereocaltest::cell("1500") +
                            stereocaltest::cell("1490") + stereocaltest::cell("642") +
                            stereocaltest::cell("508") + stereocaltest::cell("0.0001") +
                            stereocaltest::cell("-0.1") + stereocaltest::cell("0.05") +
                            stereocaltest::cell("0") + stereocaltest::cell("0.0001") +
                            stereocaltest::cell("-0.0002"));
}

}  // namespace
