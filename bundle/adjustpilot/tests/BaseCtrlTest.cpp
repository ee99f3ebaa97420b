/*
 * Runs the base controller on synthetic stereo scenes through DenseCtrl and checks its states,
 * covariances, frame selection and residual statistics. Counts need init, results need solve, and
 * a second solve needs a new init. The scenes are perturbed before init, so the solver has real
 * work to do.
 */
#include "bundle/adjustpilot/BaseCtrl.h"

#include <cmath>

#include "bundle/adjustpilot/tests/CtrlTestSupport.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"
#include "bundle/adjustsolve/tests/TestModels.h"
#include "library/processing/math/LMSolver.h"

using ctrltest::DenseCtrl;

TEST(BaseCtrl, StatesGuardTheOperations)
{
    DenseCtrl ctrl;
    EXPECT_EQ(ctrl.getCtrlState(), bctrl::BaseCtrl::Uninitialised);
    EXPECT_CTRL_ERROR(ctrl.getNbVariables(), "Init controler before use");
    EXPECT_CTRL_ERROR(ctrl.getNbEquations(), "Init controler before use");
    EXPECT_CTRL_ERROR(ctrl.solve(), "Init controler before use");
    ctrl.getLMSolver();  // answer in every state
    ctrl.getCostFun();

    opttest::StereoScene scene;
    scene.perturb();
    ctrl.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    // Pose 0 stays fixed, so it adds no variables; the other poses add six each and the points
    // three. An image observation gives two equations, one per coordinate.
    EXPECT_EQ(ctrl.getNbVariables(), 6 * (scene.poses.size() - 1) + 3 * scene.points.size());
    EXPECT_EQ(ctrl.getNbEquations(), 2 * scene.observations.size());
    EXPECT_CTRL_ERROR(ctrl.getRms(), "Call solve before use");
    EXPECT_CTRL_ERROR(ctrl.getNbOutliers(), "Call solve before use");
    EXPECT_CTRL_ERROR(ctrl.getSolverTime(), "Call solve before use");

    ctrl.solve();
    EXPECT_EQ(ctrl.getCtrlState(), bctrl::BaseCtrl::Solved);
    EXPECT_GT(ctrl.getNbIter(), 0u);
    EXPECT_GE(ctrl.getSolverTime(), 0.0);
    EXPECT_DOUBLE_EQ(ctrl.getRms(), ctrl.getLMSolver().getRMSAfter());
    // Kept to show that the refused second solve leaves the estimate and the Solved state alone.
    const Vector solved = Vector().initVector(scene.points[0]->getParams());
    EXPECT_CTRL_ERROR(ctrl.solve(), "Init controler before use");
    EXPECT_EQ(scene.points[0]->getParams()[0], solved[0]);
    EXPECT_EQ(ctrl.getCtrlState(), bctrl::BaseCtrl::Solved);
}

TEST(BaseCtrl, SolveWritesTheScaledSolverCovariance)
{
    opttest::StereoScene scene;
    scene.perturb();
    DenseCtrl ctrl;
    ctrl.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    ctrl.solve();
    const double s = ctrl.getSeuw();
    // A value near 1 means that the residuals agree with the assumed sigmas.
    EXPECT_NEAR(s, 1.0, 0.2);
    const Matrix& cov = ctrl.getLMSolver().getCov();
    // Columns: poses 1.. (pose 0 has none), then the points.
    const unsigned int off = 6 * static_cast<unsigned int>(scene.poses.size() - 1);
    // With four poses, off is 18 and point 2 starts at column 24. The solver's block is multiplied
    // by the square of s because a covariance scales with the variance.
    for (std::size_t i = 0; i < scene.points.size(); ++i) {
        const Matrix& c = scene.points[i]->getCovMatrix();
        const unsigned int o = off + 3 * static_cast<unsigned int>(i);
        for (unsigned int a = 0; a < 3; ++a)
            for (unsigned int b = 0; b < 3; ++b)
                EXPECT_DOUBLE_EQ(c[a][b], s * s * cov[o + a][o + b]);
    }
}

TEST(BaseCtrl, FrameTransformationsOfTheObservedPoses)
{
    opttest::SceneOptions o;
    o.nbPoses = 3;
    o.nbPoints = 2;
    opttest::StereoScene scene(o);
    const bdl::ParamsColl models = scene.mdlColl();
    bdl::ParamsColl frames{scene.camera[0]};  // cleared first

    // Frames are stored two per pose, so poses 0 and 2 own indices 0, 1 and 4, 5. The size is
    // checked beside the set, because the set alone would hide duplicates.
    DenseCtrl::getFrameTxColl(models, {scene.poses[0], scene.poses[2]}, frames);
    // Every frame once although two points see it; those of pose 1 are left out.
    std::set<const bdl::Parameter*> got(frames.begin(), frames.end());
    EXPECT_EQ(frames.size(), 4u);
    EXPECT_EQ(got, (std::set<const bdl::Parameter*>{scene.frames[0], scene.frames[1],
                                                    scene.frames[4], scene.frames[5]}));

    DenseCtrl::getFrameTxColl({}, {scene.poses[0]}, frames);
    EXPECT_TRUE(frames.empty());
    // The types are checked in both collections, even when the other one is empty.
    EXPECT_CTRL_ERROR(DenseCtrl::getFrameTxColl({}, {scene.camera[0]}, frames),
                      "Invalid objectType in sensorTx collection");
    EXPECT_CTRL_ERROR(DenseCtrl::getFrameTxColl({scene.points[0]}, {}, frames),
                      "Invalid objectType in model collection");

    // The links are followed from observation to frame to pose: without a frame the first link
    // fails, and with a frame that has no pose the second does.
    bdl::ObsPoint3D loose;
    EXPECT_CTRL_ERROR(DenseCtrl::getFrameTxColl({&loose}, {}, frames),
                      "Invalid link from Observation to FrameTx");
    bdl::FrameTx orphan;
    loose.setFrameTx(&orphan);
    EXPECT_CTRL_ERROR(DenseCtrl::getFrameTxColl({&loose}, {}, frames),
                      "Invalid link from FrameTx to SensorTx");
}

TEST(BaseCtrl, OutliersAndDirectionalRms)
{
    opttest::StereoScene scene;
    Vector uv = Vector().initVector(scene.observations[7]->getParams());
    // Only u is shifted. As 2.0 is 40 sigma, sigma is 0.05, the value the RMS is compared with
    // below.
    uv[0] += 2.0;  // 40 sigma
    scene.observations[7]->setParams(uv);
    scene.perturb();
    DenseCtrl ctrl;
    ctrl.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    ctrl.solve();
    EXPECT_EQ(ctrl.getNbOutliers(), 1u);
    EXPECT_TRUE(scene.observations[7]->getBoolOutlier());
    bdl::MdlColl used;
    for (bdl::ObsPoint3D* obs : scene.observations) used.push_back(obs);
    Vector dir(2, Vector::ZERO);
    bdl::computeDirRMS(used, dir);
    EXPECT_DOUBLE_EQ(ctrl.getObsPoint3DRmsU(), dir[0]);
    EXPECT_DOUBLE_EQ(ctrl.getObsPoint3DRmsV(), dir[1]);
    EXPECT_NEAR(ctrl.getObsPoint3DRmsU(), 0.05, 0.02);

    // No image observation at all: both are -1.
    opttest::ValueSet value(1);
    // Targets 2 and 4 pull equally on one value, so least squares settles on their mean, 3. The
    // RMS of -1 marks missing image data, since 0 would be a valid result.
    opttest::TargetModel a(&value, 0, 2.0), b(&value, 0, 4.0);
    DenseCtrl constraints;
    constraints.init({&value}, {&a, &b});
    constraints.solve();
    EXPECT_EQ(constraints.getObsPoint3DRmsU(), -1.0);
    EXPECT_EQ(constraints.getObsPoint3DRmsV(), -1.0);
    EXPECT_EQ(constraints.getNbOutliers(), 0u);
    EXPECT_NEAR(value.getParams()[0], 3.0, 1e-9);
}
