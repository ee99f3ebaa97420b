/*
 * Calibrates the geometry of a stereo head from noisy images of known points: first the rigid
 * transformation alone, with the dense and the sparse controller, then both cameras together with
 * it, with the sparse one. Each test perturbs the unknowns, copies the values it will need later,
 * hands over the collections and solves. Estimates are checked against the truth in sigmas,
 * constants for exact equality, and logged tables against values read back from the parameters.
 * The known points fix the gauge, so no pose has to be held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bundle/adjustpilot/SparseStereoCalibCtrl.h"
#include "bundle/adjustpilot/SparseStereoTxCalibCtrl.h"
#include "bundle/adjustpilot/StereoTxCalibCtrl.h"
#include "bundle/adjustpilot/tests/CalibTableCheck.h"
#include "bundle/adjustpilot/tests/StereoHeadScene.h"
#include "testing/TestSupport.h"

using stereocaltest::SceneOptions;
using stereocaltest::StereoHeadScene;
using stereocaltest::Values;

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// Returns a copy, so a snapshot taken before the solve keeps its values while the parameter
// changes. Comparing two snapshots with EXPECT_EQ is exact, element by element.
Values paramsOf(const bdl::Parameter& p)
{
    return Values(p.getParams().data(), p.getParams().data() + p.getNbParams());
}

template <class Ctrl>
class NoisyHeadRigidTxCalibration : public ::testing::Test {
};

using TxCtrls = ::testing::Types<bctrl::StereoTxCalibCtrl, bctrl::SparseStereoTxCalibCtrl>;
TYPED_TEST_SUITE(NoisyHeadRigidTxCalibration, TxCtrls);

TYPED_TEST(NoisyHeadRigidTxCalibration, RecoversTheRigidTransformationWithinThreeSigma)
{
    StereoHeadScene s;
    StereoHeadScene::Perturbation p;
    p.rigid = p.poses = true;
    s.perturb(p);
    // Taken after perturb and before the solve: this is the start that the Before row has to show.
    const Values init = paramsOf(*s.rigids[1]);
    const Values cam0 = paramsOf(*s.cameras[0]), cam1 = paramsOf(*s.cameras[1]);
    const Values point = paramsOf(*s.points[5]);

    auto models = s.models();
    auto sensors = s.sensorTxs();
    TypeParam ctrl;
    testsupport::LogCapture log("AdjustPilot");
    ctrl.setDataColl(models, sensors, s.rigids[1]);
    ctrl.solve();

    EXPECT_GT(ctrl.getRms(), 0.7 * s.options.noise);
    EXPECT_LT(ctrl.getRms(), 1.3 * s.options.noise);
    std::vector<double> z;
    stereocaltest::addErrors(*s.rigids[1], s.trueRigids[1], z);
    // Three angles and three translations; a shorter list would weaken the sigma check unnoticed.
    ASSERT_EQ(z.size(), 6u);
    stereocaltest::expectWithinSigmas(z, 3.0, "rigid transformation");
    const Matrix& cov = s.rigids[1]->getCovMatrix();
    // Index 1 is an angle and index 3 a translation, hence the different units. The bounds keep an
    // inflated covariance from passing the sigma test.
    EXPECT_LT(std::sqrt(cov[1][1]), 1e-4);  // radians; the start was 5e-3 off
    EXPECT_LT(std::sqrt(cov[3][3]), 1e-3);  // metres; the start was 1e-2 off
    z.clear();
    // Includes pose 0, which is estimated here like the others.
    for (std::size_t k = 0; k < s.poses.size(); ++k)
        stereocaltest::addErrors(*s.poses[k], s.truePoses[k], z);
    stereocaltest::expectWithinSigmas(z, 4.0, "poses");

    // Cameras and points are no variables.
    EXPECT_EQ(paramsOf(*s.cameras[0]), cam0);
    EXPECT_EQ(paramsOf(*s.cameras[1]), cam1);
    EXPECT_EQ(paramsOf(*s.points[5]), point);

    // The table in degrees, Sigma from the noisy covariance.
    const auto table = stereocaltest::recordsFrom(log.messages(20000), "RigidTx parameters : ", 5);
    ASSERT_EQ(table.size(), 5u);
    Vector before(6, Vector::ZERO), after(6, Vector::ZERO), sigma(6, Vector::ZERO);
    for (int i = 0; i < 6; ++i) {
        // The parameters hold radians and the table degrees, for the angles only: a start 5e-3 rad
        // off shows as about 0.29 degrees. A sigma scales by the same factor as its value, whereas
        // the variance would need the square.
        const double f = i < 3 ? kRadToDeg : 1.0;
        before[i] = init[i] * f;
        after[i] = s.rigids[1]->getParams()[i] * f;
        sigma[i] = std::sqrt(cov[i][i]) * f;
    }
    // Rows 0 and 1 are the title and the header.
    stereocaltest::expectValueRow(table[2], "Before", before);
    stereocaltest::expectValueRow(table[3], "After", after);
    stereocaltest::expectValueRow(table[4], "Sigma", sigma);
}

TEST(NoisyHeadStereoCalibration, RecoversBothCamerasAndTheRigidTransformationWithinThreeSigma)
{
    StereoHeadScene s;
    StereoHeadScene::Perturbation p;
    p.cameras = p.rigid = p.poses = true;
    s.perturb(p);
    const Values point = paramsOf(*s.points[7]);

    auto models = s.models();
    auto sensors = s.sensorTxs();
    bctrl::SparseStereoCalibCtrl ctrl;
    // Only the cameras are named as arguments; the rigid transformation and the poses are
    // estimated too, as the checks below show.
    ctrl.setDataColl(models, sensors, s.cameras[0], s.cameras[1]);
    ctrl.solve();

    EXPECT_GT(ctrl.getRms(), 0.7 * s.options.noise);
    EXPECT_LT(ctrl.getRms(), 1.3 * s.options.noise);
    for (int c = 0; c < 2; ++c) {
        // A fresh list per camera, so that the count of ten and the sigma limit apply to each
        // camera separately.
        std::vector<double> z;
        stereocaltest::addErrors(*s.cameras[c], s.trueCams[c], z);
        ASSERT_EQ(z.size(), 10u);
        stereocaltest::expectWithinSigmas(z, 3.0, c == 0 ? "camera 0" : "camera 1");
        const Matrix& cov = s.cameras[c]->getCovMatrix();
        EXPECT_LT(std::sqrt(cov[2][2]), 1.0) << c;  // pixels; the start was 5 px off
    }
    std::vector<double> z;
    stereocaltest::addErrors(*s.rigids[1], s.trueRigids[1], z);
    stereocaltest::expectWithinSigmas(z, 3.0, "rigid transformation");
    z.clear();
    for (std::size_t k = 0; k < s.poses.size(); ++k)
        stereocaltest::addErrors(*s.poses[k], s.truePoses[k], z);
    stereocaltest::expectWithinSigmas(z, 4.0, "poses");
    EXPECT_EQ(paramsOf(*s.points[7]), point);
}

TEST(NoisyHeadStereoCalibration, CameraOneWithoutFlagsKeepsItsValues)
{
    StereoHeadScene s;
    // Clearing the flags makes camera 1 a constant but does not keep perturb from moving it, so
    // the solve runs against wrong values.
    s.cameras[1]->setEstimFlags(false);
    StereoHeadScene::Perturbation p;
    p.cameras = p.rigid = p.poses = true;
    s.perturb(p);
    const Values cam1 = paramsOf(*s.cameras[1]);  // off the truth, and kept so

    auto models = s.models();
    auto sensors = s.sensorTxs();
    bctrl::SparseStereoCalibCtrl ctrl;
    testsupport::LogCapture log("AdjustPilot");
    ctrl.setDataColl(models, sensors, s.cameras[0], s.cameras[1]);
    ctrl.solve();

    // Exact equality, since a parameter without flags must not be touched even by rounding.
    EXPECT_EQ(paramsOf(*s.cameras[1]), cam1);
    const auto table = stereocaltest::recordsFrom(
        log.messages(20000),
        "Parameters for camera " + s.cameras[1]->getIdentity() + " with LightMode IR", 5);
    ASSERT_EQ(table.size(), 5u);
    const Vector kept = s.cameras[1]->getParams(vis::FirstLightMode);
    // The table is logged for the fixed camera too, with the same values before and after.
    stereocaltest::expectValueRow(table[2], "Init : ", kept);
    stereocaltest::expectValueRow(table[3], "Estim : ", kept);
    // Camera 0 still calibrates, though against a wrong camera 1 the fit is
    // not at the noise level: it only has to move towards the truth.
    const Vector cam0 = s.cameras[0]->getParams(vis::FirstLightMode);
    // Index 5 is K1. The perturbed start has zero distortion, so its error is the size of the true
    // value: with a true K1 of -0.1, an estimate strictly between -0.2 and 0 passes.
    EXPECT_LT(std::fabs(cam0[5] - s.trueCams[0][5]), std::fabs(s.trueCams[0][5]));
}

}  // namespace
