/*
 * Tests the two cost functions built on the distortion model and the fit of the inverse
 * parameters. One cost function is solved for the measured pixel that undistorts to a given
 * target; the other supplies random pairs of measured and undistorted pixels. Results are checked
 * by passing them back through unDisto, and the setters' required order is checked through the
 * error messages.
 */
#include <cmath>

#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/Random.h"
#include "vision/sightkit/CFAddDist.h"
#include "vision/sightkit/CFInvDist.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::distortedCamera;
using vistest::expectError;
using vistest::pinholeCamera;
using vistest::vec;

namespace {

// The image centre, two points near opposite corners and two in between, in a 1280 x 1024 image.
const double kTargets[][2] = {{640, 512}, {10, 15}, {1270, 1010}, {300, 800}, {1100, 200}};

}  // namespace

// Solving CFAddDist from the target gives the measured position whose
// undistorted image is the target.
TEST(CFAddDistTest, SolvesForTheMeasuredPosition)
{
    const Vector cam = distortedCamera();
    for (const auto& t : kTargets) {
        vis::CFAddDist cf;
        cf.setCamParams(cam);
        cf.setPointParams(vec({t[0], t[1]}));
        LMMinPack solver;
        solver.setCostFun(&cf);
        // The target itself is the starting point, since the distortion moves a pixel only a
        // little.
        solver.setInitVecSol(vec({t[0], t[1]}));
        solver.solve();
        ASSERT_EQ(LMSolver::EndNormal, solver.getEndFlag());
        double u = solver.getVecSol()[0], v = solver.getVecSol()[1];
        // Overwrites u and v with the undistorted position, which must land on the target.
        vis::unDisto(cam, u, v);
        EXPECT_NEAR(t[0], u, 1e-6);
        EXPECT_NEAR(t[1], v, 1e-6);
    }
}

TEST(CFAddDistTest, AnalyticJacobianMatchesCentralDifferences)
{
    vis::CFAddDist cf;
    cf.setCamParams(distortedCamera());
    cf.setPointParams(vec({600, 500}));
    // In pixels. Rounding of values near 1000 is about 1e-13, which over 2h stays near 1e-9, well
    // under the 1e-7 tolerance.
    const double h = 1e-4;
    for (const auto& t : kTargets) {
        const Matrix jac = cf.getJacValue(vec({t[0], t[1]}));
        for (int k = 0; k < 2; ++k) {
            Vector xp = vec({t[0], t[1]}), xm = vec({t[0], t[1]});
            xp[k] += h;
            xm[k] -= h;
            const Vector fp = cf.getFunValue(xp);
            const Vector fm = cf.getFunValue(xm);
            for (int r = 0; r < 2; ++r) EXPECT_NEAR((fp[r] - fm[r]) / (2 * h), jac[r][k], 1e-7);
        }
    }
}

TEST(CFAddDistTest, RefusesUseBeforeItsSetters)
{
    vis::CFAddDist cf;
    // With nothing set, the missing point is reported first; once it is set, the missing camera
    // is.
    expectError(
        [&] {
            cf.getFunValue(vec({1, 2}));
        },
        "Set non distorted image point coordinates before use");
    cf.setPointParams(vec({1, 2}));
    expectError([&] { cf.getFunValue(vec({1, 2})); }, "Set camera parameters before use");
    expectError(
        [&] {
            cf.setPointParams(vec({1, 2, 3}));
        },
        "Invalid non distorted point coordinates size");
    expectError([&] { cf.setCamParams(Vector(9)); }, "Invalid camera parameters size");
}

TEST(CFInvDistTest, RandomDataCoverTheImage)
{
    initRandGene(17);
    vis::CFInvDist cf;
    // Interleaved coordinates: 400 values are 200 points, each u followed by its v.
    Vector d(400), u(400);
    expectError([&] { cf.genRandData(d, u); }, "Set camera parameters before use");
    const Vector cam = distortedCamera();
    cf.setCamParams(cam);
    cf.genRandData(d, u);
    for (int i = 0; i < 400; i += 2) {
        EXPECT_GE(d[i], 0.0);
        EXPECT_LE(d[i], 1280.0);
        EXPECT_GE(d[i + 1], 0.0);
        EXPECT_LE(d[i + 1], 1024.0);
        double a = d[i], b = d[i + 1];
        vis::unDisto(cam, a, b);
        // Exact equality holds because the stored values must come from the same unDisto
        // computation on the same input.
        EXPECT_EQ(a, u[i]);
        EXPECT_EQ(b, u[i + 1]);
    }
    // Data vectors of unequal length are refused, and so are equal ones of odd length, which
    // cannot hold whole points.
    expectError([&] { cf.init(Vector(4), Vector(6)); }, "Invalid vector size");
    expectError([&] { cf.init(Vector(3), Vector(3)); }, "Invalid vector size");
    vis::CFInvDist bare;
    // Having data is not enough: evaluation still needs the camera parameters.
    bare.init(d, u);
    expectError([&] { bare.getFunValue(Vector(5)); }, "Set camera parameters before use");
}

TEST(InvCamParamsTest, NoDistortionFitsZeros)
{
    initRandGene(3);
    // Starts from ones so that the near-zero result shows the vector was really overwritten.
    Vector inv = vec({1, 1, 1, 1, 1});
    EXPECT_TRUE(vis::computeInvCamParams(pinholeCamera(), inv, 200));
    EXPECT_LT(inv.length(), 1e-12);
}

// The fitted inverse model undoes unDisto to a small fraction of a pixel over
// the image. It has no shear term: the camera here has none.
TEST(InvCamParamsTest, FittedModelInvertsTheDistortion)
{
    initRandGene(5);
    Vector cam = distortedCamera();
    // Entry 4 is the shear coefficient, cleared because the five inverse parameters cannot
    // represent it.
    cam[4] = 0.0;
    Vector inv(5);
    ASSERT_TRUE(vis::computeInvCamParams(cam, inv, 2000));
    double worst = 0.0;
    // A 9 x 9 grid that includes the image borders, where the distortion is strongest. The worst
    // point counts, not the average.
    for (double u0 = 0; u0 <= 1280; u0 += 160) {
        for (double v0 = 0; v0 <= 1024; v0 += 128) {
            double u = u0, v = v0;
            vis::unDisto(cam, u, v);
            vis::invDisto(cam, inv, u, v);
            worst = std::max(worst, std::hypot(u - u0, v - v0));
        }
    }
    EXPECT_LT(worst, 0.05);
}

TEST(InvCamParamsTest, SizeErrors)
{
    Vector inv(5), inv4(4);
    expectError([&] { vis::computeInvCamParams(Vector(9), inv, 10); },
                "Invalid camParams vector size");
    expectError([&] { vis::computeInvCamParams(distortedCamera(), inv4, 10); },
                "Invalid invCamParams vector size");
}
