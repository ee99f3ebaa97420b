#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bundle/adjustpilot/SparseStereoTxCalibCtrl.h"
#include "bundle/adjustpilot/StereoTxCalibCtrl.h"
#include "bundle/adjustpilot/tests/PlanarGridScene.h"
#include "bundle/adjustpilot/tests/StereoHeadScene.h"
#include "testing/HeapShuffle.h"
#include "testing/TestSupport.h"

using stereocaltest::calibrate;
using stereocaltest::GridCalibration;
using stereocaltest::PlanarGridScene;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

const char* solverName(bool sparse)
{
    return sparse ? "sparse" : "dense";
}

// The rigid transformation between the two cameras of the head calibrated
// over its six poses, pose 2 started turned by turn (radians) about the
// sensor's z axis: the frames of that pose follow the sensor pose (update
// collection). Returns the RMS; rigid gets the estimated transformation.
template <class Ctrl>
double calibrateRigid(double turn, stereocaltest::Values& rigid, unsigned int& lost)
{
    stereocaltest::StereoHeadScene s;
    stereocaltest::StereoHeadScene::Perturbation p;
    p.rigid = p.poses = true;
    s.perturb(p);
    Vector pose;
    pose.initVector(s.poses[2]->getParams());
    pose[0] += turn;
    s.poses[2]->setParams(pose);
    for (bdl::FrameTx* frame : s.frames) frame->updateParams();
    bdl::ParamsColl models = s.models(), sensors = s.sensorTxs();
    Ctrl ctrl;
    ctrl.setDataColl(models, sensors, s.rigids[1]);
    ctrl.solve();
    const Vector& r = s.rigids[1]->getParams();
    rigid.assign(r.data(), r.data() + 6);
    lost = ctrl.getNbOutliers();
    for (const bdl::SensorTx* sensor : s.poses) lost += !sensor->getBoolEstimable();
    for (const bdl::ObsPoint3D* o : s.observations) lost += !o->getBoolUsable();
    return ctrl.getRms();
}

}  // namespace

// View 1 started 30 degrees off about its optical axis: early in the solve
// every observation of it is an outlier, its frame loses them all and can no
// longer be estimated. Tested again at the solution, with the frame fitted to
// them, they pass and come back with it: the solve ends where it ends from
// the true start.
TEST(OutlierReadmission, APoseStartedFarOffComesBackWithItsObservations)
{
    PlanarGridScene reference;
    const GridCalibration truth = calibrate(reference, true, true);
    for (const bool sparse : {false, true}) {
        PlanarGridScene s;
        s.turnFrameStart(1, 30.0 * kDegree);
        testsupport::LogCapture log("AdjustSolve");
        const GridCalibration r = calibrate(s, sparse, true);
        EXPECT_TRUE(r.normalEnd) << solverName(sparse);
        EXPECT_EQ(0u, r.unusable) << solverName(sparse);
        EXPECT_EQ(0u, r.notEstimable) << solverName(sparse);
        EXPECT_EQ(0u, r.outliers) << solverName(sparse);
        EXPECT_NEAR(truth.rms, r.rms, 1e-9 * truth.rms) << solverName(sparse);
        EXPECT_LT(stereocaltest::cameraDiff(r, truth), 1e-6) << solverName(sparse);
        EXPECT_LT(stereocaltest::framesDiff(r, truth), 1e-6) << solverName(sparse);
        EXPECT_TRUE(log.has(
            20000, s.frames[1]->getIdentity() + " again estimable, 54 observations used again"))
            << solverName(sparse);
    }
}

// View 2's observations belong to other grid points: no pose explains them.
// Its frame stays lost, and its 54 observations are what the caller counts
// as outliers, with a warning naming the frame; the rest is the calibration
// without them.
TEST(OutlierReadmission, APoseThatStaysLostIsCountedAndWarned)
{
    const auto scramble = [](PlanarGridScene& s) {
        std::vector<Vector> uv;
        for (unsigned int i = 0; i < 54; ++i) uv.push_back(s.observations[2 * 54 + i]->getParams());
        for (unsigned int i = 0; i < 54; ++i)
            s.observations[2 * 54 + i]->setParams(uv[(7 * i + 3) % 54]);
    };
    PlanarGridScene without;
    scramble(without);
    for (unsigned int i = 0; i < 54; ++i) without.observations[2 * 54 + i]->setBoolUsable(false);
    const GridCalibration five = calibrate(without, true, true);
    ASSERT_TRUE(five.normalEnd);
    ASSERT_EQ(0u, five.outliers);

    for (const bool sparse : {false, true}) {
        PlanarGridScene s;
        scramble(s);
        testsupport::LogCapture log("AdjustSolve");
        const GridCalibration r = calibrate(s, sparse, true);
        EXPECT_EQ(54u, r.outliers) << solverName(sparse);
        EXPECT_EQ(0u, r.unusable) << solverName(sparse);
        EXPECT_EQ(1u, r.notEstimable) << solverName(sparse);
        EXPECT_FALSE(s.frames[2]->getBoolEstimable()) << solverName(sparse);
        for (unsigned int i = 0; i < 54; ++i) {
            const bdl::ObsPoint3D* o = s.observations[2 * 54 + i];
            EXPECT_TRUE(o->getBoolUsable() && o->getBoolOutlier() && !o->getBoolUsedInBundle());
        }
        EXPECT_TRUE(log.has(30000, "Can't estimate " + s.frames[2]->getIdentity() +
                                       ", 54 of its observations stay outliers"))
            << solverName(sparse);
        EXPECT_NEAR(five.rms, r.rms, 1e-9 * five.rms) << solverName(sparse);
        EXPECT_LT(stereocaltest::cameraDiff(r, five), 1e-6) << solverName(sparse);
    }
}

// The same for a sensor pose of the stereo head started 0.4 rad off, dense
// and sparse: its 80 observations come back with it.
TEST(OutlierReadmission, ASensorPoseStartedFarOffComesBack)
{
    stereocaltest::Values truth, dense, sparse;
    unsigned int lost = 0;
    const double rms = calibrateRigid<bctrl::SparseStereoTxCalibCtrl>(0.0, truth, lost);
    ASSERT_EQ(0u, lost);
    EXPECT_NEAR(rms, calibrateRigid<bctrl::StereoTxCalibCtrl>(0.4, dense, lost), 1e-9 * rms);
    EXPECT_EQ(0u, lost) << "dense";
    EXPECT_NEAR(rms, calibrateRigid<bctrl::SparseStereoTxCalibCtrl>(0.4, sparse, lost), 1e-9 * rms);
    EXPECT_EQ(0u, lost) << "sparse";
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(truth[i], dense[i], 1e-7) << i;
        EXPECT_NEAR(truth[i], sparse[i], 1e-7) << i;
    }
}

// The sparse solve sums its normal equations and residuals in an order of its
// own: whatever the heap layout (and so the address order of the bundle's
// objects), a sensor pose started far off ends where it ends from the true
// start, its observations back.
TEST(OutlierReadmission, TheSparseSolveDoesNotFollowTheHeapLayout)
{
    stereocaltest::Values truth;
    unsigned int lost = 0;
    const double rms = calibrateRigid<bctrl::SparseStereoTxCalibCtrl>(0.0, truth, lost);
    ASSERT_EQ(0u, lost);
    for (const double turn : {0.3, 0.4})
        for (unsigned int layout = 0; layout < 40; ++layout) {
            const testsupport::HeapShuffle shuffle(layout);
            stereocaltest::Values sparse;
            EXPECT_NEAR(rms, calibrateRigid<bctrl::SparseStereoTxCalibCtrl>(turn, sparse, lost),
                        1e-9 * rms)
                << turn << " layout " << layout;
            EXPECT_EQ(0u, lost) << turn << " layout " << layout;
            for (int i = 0; i < 6; ++i)
                EXPECT_NEAR(truth[i], sparse[i], 1e-7) << turn << " layout " << layout << " " << i;
        }
}

// The run that goes on over the observations used again starts with the
// initial damping (1e-3, logged as 1e-4 once its first trial is taken), not
// with the one the last run ended with: rejected trials at a converged point
// raise that one up to 1e3 and more, and the first step over the new
// equations would then be so small that the step test ends the solve there.
TEST(OutlierReadmission, TheSparseSolveGoesOnWithTheInitialDamping)
{
    stereocaltest::Values sparse;
    unsigned int lost = 0;
    testsupport::LogCapture log("AdjustSolve");
    calibrateRigid<bctrl::SparseStereoTxCalibCtrl>(0.3, sparse, lost);
    const std::vector<testsupport::LogCapture::Event>& events = log.events();
    std::size_t i = 0;
    while (i < events.size() && events[i].second.find("again estimable") == std::string::npos) ++i;
    ASSERT_LT(i, events.size());
    while (i < events.size() && events[i].second.find(" Lambda = ") == std::string::npos) ++i;
    ASSERT_LT(i, events.size());
    EXPECT_EQ(0u, events[i].second.find("Iteration number 0 Lambda = 0.0001,")) << events[i].second;
}
