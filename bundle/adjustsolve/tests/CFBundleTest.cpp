/*
 * Checks the cost function on synthetic stereo scenes: its analytic Jacobian against numeric
 * differences, its sizes and zero rows when models drop out, the moment the data filter runs, and
 * what a refused init leaves behind. Evaluations follow init and use the start vector read back
 * from the data set. They can change outlier flags through the filter, so tests that set flags or
 * compare two Jacobians switch it off first.
 */
#include "bundle/adjustsolve/CFBundle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/tests/SyntheticBundle.h"

namespace {

Vector startVector(const opt::CFBundle& cf)
{
    Vector x(cf.getNbVariables(), Vector::ZERO);
    bdl::getEstimParams(cf.getDataSet().getVarColl(), x);
    return x;
}

}  // namespace

TEST(CFBundle, AnalyticJacobianMatchesForwardDifferences)
{
    opttest::SceneOptions o;
    o.nbPoses = 3;
    o.nbPoints = 8;
    opttest::StereoScene scene(o);
    scene.perturb();
    // Cameras and rigid transformations too: every analytic block is used.
    bdl::ParamsColl vars = scene.varColl();
    scene.camera[1]->setEstimFlags(vis::FirstLightMode);
    vars.push_back(scene.camera[1]);
    vars.push_back(scene.rigidTx[1]);

    opt::CFBundle cf;
    cf.init(vars, scene.mdlColl(), scene.updateColl());
    cf.getDataFilter().setBoolFilterData(false);
    cf.getDataFilter().setBoolDetectOutliers(false);
    const Vector x = startVector(cf);
    // Copied, so that the second getJacValue call cannot alter the values held for the comparison.
    const Matrix analytic = Matrix().initMatrix(cf.getJacValue(x));
    cf.setBoolAnaDer(false);
    const Matrix numeric = Matrix().initMatrix(cf.getJacValue(x));
    ASSERT_EQ(analytic.getNbRow(), numeric.getNbRow());
    ASSERT_EQ(analytic.getNbCol(), numeric.getNbCol());
    // The error is measured against the largest entry, not entry by entry: with a scale of 5000, a
    // difference below 0.5 passes even on a tiny entry.
    double worst = 0.0, scale = 0.0;
    for (unsigned int i = 0; i < analytic.getNbRow(); ++i)
        for (unsigned int j = 0; j < analytic.getNbCol(); ++j) {
            worst = std::max(worst, std::fabs(analytic[i][j] - numeric[i][j]));
            scale = std::max(scale, std::fabs(analytic[i][j]));
        }
    // Forward differences carry a relative error of about 1e-5 here.
    EXPECT_LT(worst, 1e-4 * scale);
}

TEST(CFBundle, ModelsOutOfTheBundleKeepZeroRows)
{
    opttest::StereoScene scene;
    scene.perturb();
    opt::CFBundle cf;
    cf.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    const unsigned int m = cf.getNbEquations();
    const unsigned int n = cf.getNbVariables();
    // Two rows per observation, and one pose adds no unknowns: 3 poses and 8 points would give 6 *
    // 2 + 3 * 8 = 36 columns.
    EXPECT_EQ(m, 2 * scene.observations.size());
    EXPECT_EQ(n, 6 * (scene.poses.size() - 1) + 3 * scene.points.size());

    // The flags change after init, so the sizes counted above must still hold.
    scene.observations[0]->setBoolOutlier(true);
    scene.points[1]->setBoolEstimable(false);  // keeps its columns
    cf.getDataFilter().setBoolFilterData(false);
    cf.getDataFilter().setBoolDetectOutliers(false);
    const Vector x = startVector(cf);
    const Vector f = Vector().initVector(cf.getFunValue(x));
    const Matrix& jac = cf.getJacValue(x);
    EXPECT_EQ(cf.getNbEquations(), m);
    EXPECT_EQ(cf.getNbVariables(), n);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_EQ(f[1], 0.0);
    // Observation k fills f[2k] and f[2k + 1]; a nonzero value here shows that f is not zero
    // throughout.
    EXPECT_NE(f[2], 0.0);  // observation 1
    for (unsigned int j = 0; j < n; ++j) {
        EXPECT_EQ(jac[0][j], 0.0);
        EXPECT_EQ(jac[1][j], 0.0);
    }
    // f is W r: sigma = 0.05 px.
    const Vector& r = scene.observations[1]->getResiduals();
    // A residual of 0.1 px would give 2 here; the tolerance is relative to f[2].
    EXPECT_NEAR(f[2], r[0] / 0.05, 1e-9 * std::fabs(f[2]));
}

TEST(CFBundle, JacobianRunsTheFilter)
{
    opttest::StereoScene scene;
    Vector uv = Vector().initVector(scene.observations[5]->getParams());
    uv[0] += 3.0;  // 60 sigma
    scene.observations[5]->setParams(uv);
    opt::CFBundle cf;
    cf.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    const Vector x = startVector(cf);
    // The order matters: getJacValue sets the flag, so the effect of getFunValue alone has to be
    // checked before it.
    cf.getFunValue(x);
    EXPECT_FALSE(scene.observations[5]->getBoolOutlier());
    cf.getJacValue(x);
    EXPECT_TRUE(scene.observations[5]->getBoolOutlier());
}

TEST(CFBundle, RefusedInitLeavesTheCostFunctionAsItWas)
{
    opttest::StereoScene scene;
    opt::CFBundle cf;
    cf.init(scene.varColl(), scene.mdlColl(), scene.updateColl());
    const unsigned int m = cf.getNbEquations();
    const std::size_t models = cf.getDataSet().getMdlColl().size();
    EXPECT_THROW(cf.init(scene.varColl(), {}), MathError);  // no equation
    EXPECT_EQ(cf.getNbEquations(), m);
    EXPECT_EQ(cf.getDataSet().getMdlColl().size(), models);
    // The refused call passed no update sets, so a partly applied init could show up here as a
    // changed size.
    EXPECT_EQ(cf.getDataSet().getUpdateVarColl().size(), scene.frames.size());
}
