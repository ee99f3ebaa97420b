/*
 * Reconstructs the 3D points and sensor poses seen by a stereo head whose cameras and rigid
 * transformations are known, with the dense and the sparse controller. One test perturbs poses and
 * points, solves, and checks the estimates against the truth, the constants for exact equality and
 * the frames for agreement with their poses. The other solves a small scene and checks which
 * records reach the log. Overloads of setData hide the different controller signatures, and pose 0
 * is fixed before the collections are handed over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bundle/adjustpilot/SparseStereoReconstCtrl.h"
#include "bundle/adjustpilot/StereoReconstCtrl.h"
#include "bundle/adjustpilot/tests/StereoHeadScene.h"
#include "testing/TestSupport.h"

using stereocaltest::SceneOptions;
using stereocaltest::StereoHeadScene;
using stereocaltest::Values;

namespace {

// Overload resolution on the controller type picks the right call at compile time, so the typed
// tests need no branch. The three collections share one type, so only their order tells them
// apart.
void setData(bctrl::StereoReconstCtrl& c, bdl::ParamsColl& models, bdl::ParamsColl& objects,
             bdl::ParamsColl& sensors)
{
    c.setDataColl(models, objects, sensors);
}

void setData(bctrl::SparseStereoReconstCtrl& c, bdl::ParamsColl& models, bdl::ParamsColl& objects,
             bdl::ParamsColl& sensors)
{
    c.setDataColl(models, objects, sensors, bctrl::SparseBaseCtrl::SparseBundle);
}

template <class Ctrl>
class NoisyHeadReconstruction : public ::testing::Test {
protected:
    // Enough for a test of log records, which needs no precision: with pose 0 fixed, 6 * 1 + 3 * 6
    // = 24 variables remain.
    SceneOptions smallScene()
    {
        SceneOptions o;
        o.nbPoses = 2;
        o.nbPoints = 6;
        return o;
    }
};

using ReconstCtrls = ::testing::Types<bctrl::StereoReconstCtrl, bctrl::SparseStereoReconstCtrl>;
TYPED_TEST_SUITE(NoisyHeadReconstruction, ReconstCtrls);

TYPED_TEST(NoisyHeadReconstruction, RecoversThePointsAndPosesOfAKnownHead)
{
    StereoHeadScene s;
    s.poses[0]->setEstimFlags(false);  // gauge: the head's baseline gives the scale
    StereoHeadScene::Perturbation p;
    // Cameras and rigid transformations stay at the truth: being constants here, an error in them
    // could not be solved away.
    p.poses = p.points = true;
    s.perturb(p);
    // Copies the values, since getParams() refers to the live parameter and would otherwise be
    // compared with itself. The 20 camera values are the blocks of ten for both light modes.
    const Values camBefore(s.cameras[1]->getParams().data(), s.cameras[1]->getParams().data() + 20);
    const Values rigidBefore(s.rigids[1]->getParams().data(), s.rigids[1]->getParams().data() + 24);

    auto models = s.models();
    auto objects = s.objects3D();
    auto sensors = s.sensorTxs();
    TypeParam ctrl;
    setData(ctrl, models, objects, sensors);
    // Known before the solve: six per free pose, none for the fixed pose 0, three per point.
    EXPECT_EQ(ctrl.getNbVariables(), 6u * (s.poses.size() - 1) + 3u * s.points.size());
    ctrl.solve();

    EXPECT_GT(ctrl.getRms(), 0.7 * s.options.noise);
    EXPECT_LT(ctrl.getRms(), 1.3 * s.options.noise);
    std::vector<double> z;
    for (std::size_t i = 0; i < s.points.size(); ++i) {
        stereocaltest::addErrors(*s.points[i], s.truePoints[i], z);
        // Sub-millimetre at 2.4 m; the start was 2 mm off.
        const Matrix& cov = s.points[i]->getCovMatrix();
        // Index 2 is the z coordinate, in metres, so the limit is 1 mm.
        EXPECT_LT(std::sqrt(cov[2][2]), 1e-3) << i;
    }
    for (std::size_t k = 1; k < s.poses.size(); ++k)
        stereocaltest::addErrors(*s.poses[k], s.truePoses[k], z);
    // Makes sure each expected value was really collected; the sigma check would pass on an empty
    // or shortened list.
    ASSERT_EQ(z.size(), 3 * s.points.size() + 6 * (s.poses.size() - 1));
    // 4 sigma over some 150 values, each expected within 3.
    stereocaltest::expectWithinSigmas(z, 4.0, "points and poses");

    // Cameras and rigid transformations are no variables.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(s.cameras[1]->getParams()[i], camBefore[i]);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(s.rigids[1]->getParams()[i], rigidBefore[i]);
    // Every frame follows its pose: rigid after pose, on a test point.
    const double q[3] = {0.1, -0.2, 0.3};
    // The frames are not handed to the controller, yet must match the solved poses. They are
    // stored pose by pose, so pose 3 with camera 1 is frame 2 * 3 + 1 = 7.
    for (std::size_t k = 0; k < s.poses.size(); ++k)
        for (int c = 0; c < 2; ++c) {
            const Vector& pv = s.poses[k]->getParams();
            const Values pose(pv.data(), pv.data() + 6);
            const Vector& fv = s.frames[2 * k + c]->getParams();
            const Values frame(fv.data(), fv.data() + 6);
            double ps[3], viaPose[3], viaFrame[3];
            stereocaltest::applyPose(pose, q, ps);
            // The true rigid transformation can stand in for the current one because it was
            // neither perturbed nor estimated. The tolerance is rounding only, as this is a
            // composition and not an estimate.
            stereocaltest::applyPose(s.trueRigids[c], ps, viaPose);
            stereocaltest::applyPose(frame, q, viaFrame);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(viaFrame[j], viaPose[j], 1e-12) << k << c;
        }
}

TYPED_TEST(NoisyHeadReconstruction, LogsOnlyTheBaseTables)
{
    StereoHeadScene s(this->smallScene());
    s.poses[0]->setEstimFlags(false);
    auto models = s.models();
    auto objects = s.objects3D();
    auto sensors = s.sensorTxs();
    TypeParam ctrl;
    setData(ctrl, models, objects, sensors);
    // Created after setData, so the count below covers the records of solve() alone.
    testsupport::LogCapture log("AdjustPilot");
    ctrl.solve();
    const std::vector<std::string> info = log.messages(20000);
    // Three records before the run, four after it.
    ASSERT_EQ(info.size(), 7u);
    EXPECT_NE(info[0].find("Bundle type : Reconstruction for stereo camera sensor\n"),
              std::string::npos)
        << info[0];
    // rfind with position 0 can only match at the start, which makes it a prefix test. Record 3 is
    // the first after the run, record 6 the last.
    EXPECT_EQ(info[3].rfind("Optimisation process ended : ", 0), 0u) << info[3];
    EXPECT_EQ(info[6].rfind("Input Variables : ", 0), 0u) << info[6];
}

}  // namespace
