/*
 * Tests the linear estimator that finds the depths of image points with known object points and,
 * from them, the pose of the object. Synthetic scenes supply exact projections along with the
 * expected camera points, so a correct result agrees almost to rounding. Data is set first, then
 * estim is run, and the points are available only after it succeeds. For points seen by the other
 * camera, a rigid transformation has to be supplied as well. The last test drives the same
 * estimator through LMedS to drop an outlier.
 */
#include "bundle/adjustpilot/LDepthEstimator.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "library/processing/math/LMedS.h"
#include "library/processing/math/Random.h"

using aptest::apply;
using aptest::maxAbsDiff;
using aptest::vec;
using bctrl::AdjustPilotError;
using bctrl::LDepthEstimator;

using aptest::expectError;

namespace {

// The three lists run in parallel. pt2D holds normalised coordinates, free of focal factors, and
// camPts the expected points in the frame of camera 0.
struct LDepthEstimatorScene {
    std::vector<Vector> pt2D, pt3D, camPts;
};

// Points seen by camera 0 (camToView identity) or by the other camera.
LDepthEstimatorScene scene(unsigned int n, const MatrixTH& pose,
                           const MatrixTH& camToView = MatrixTH())
{
    LDepthEstimatorScene s;
    s.pt3D = aptest::objectPoints(n);
    for (const Vector& p : s.pt3D) {
        // pc is the point in the camera 0 frame and pv the same point as the viewing camera has
        // it. Only the projection uses pv: a pv of (1, 2, 10) gives the image point (0.1, 0.2),
        // while camPts keeps pc.
        const Vector pc = apply(pose, p);
        const Vector pv = apply(camToView, pc);
        s.camPts.push_back(pc);
        s.pt2D.push_back(vec({pv[0] / pv[2], pv[1] / pv[2]}));
    }
    return s;
}

MatrixTH poseOf(const Vector& p)
{
    return MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5]);
}

void expectPoints(const std::vector<Vector>& got, const std::vector<Vector>& want, double tol)
{
    // A fatal check, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_LT((got[i] - want[i]).length(), tol) << "point " << i;
}

}  // namespace

TEST(LDepthEstimator, PackedIndexNumbersSquaresThenPairs)
{
    // n = 4: squares 0..3, (0,1) 4, (0,2) 5, (0,3) 6, (1,2) 7, (1,3) 8, (2,3) 9.
    const unsigned int want[4][4] = {{0, 4, 5, 6}, {4, 1, 7, 8}, {5, 7, 2, 9}, {6, 8, 9, 3}};
    for (unsigned int i = 0; i < 4; ++i)
        for (unsigned int j = 0; j < 4; ++j)
            EXPECT_EQ(LDepthEstimator::packedIndex(i, j, 4), want[i][j]);
    // Ten squares take 0 to 9 and the 45 pairs take 10 to 54, so the last pair (8,9) ends the
    // packed row at 54.
    EXPECT_EQ(LDepthEstimator::packedIndex(8, 9, 10), 10u * 11u / 2u - 1u);
}

TEST(LDepthEstimator, RecoversDepthsAndPoseFromExactPoints)
{
    // Four points are the smallest set tried.
    for (unsigned int n : {4u, 6u, 10u}) {
        SCOPED_TRACE(n);
        const LDepthEstimatorScene s = scene(n, aptest::truePose());
        LDepthEstimator est;
        est.setDataColl(s.pt2D, s.pt3D, std::vector<bool>(n, false));
        // Asserted, because reading the points after a failed estimation throws.
        ASSERT_TRUE(est.estim());
        expectPoints(est.getCamPoints3DColl(), s.camPts, 1e-9);
        EXPECT_LT(maxAbsDiff(poseOf(est.getEstimParams()), aptest::truePose()), 1e-9);
        Vector res(n);
        est.getResiduals(est.getEstimParams(), res);
        for (unsigned int i = 0; i < n; ++i) EXPECT_LT(res[i], 1e-10);
    }
}

TEST(LDepthEstimator, OtherCameraPointsComeOutInCameraZeroFrame)
{
    const MatrixTH rigid = aptest::trueRigid();
    const LDepthEstimatorScene s = scene(5, aptest::truePose(), rigid);
    LDepthEstimator est;
    est.setRigidTx(rigid);
    // The flags mark points seen by the other camera; for those the transformation set above
    // enters the equations and the results still come out in the camera 0 frame.
    est.setDataColl(s.pt2D, s.pt3D, std::vector<bool>(5, true));
    ASSERT_TRUE(est.estim());
    expectPoints(est.getCamPoints3DColl(), s.camPts, 1e-9);
    EXPECT_LT(maxAbsDiff(poseOf(est.getEstimParams()), aptest::truePose()), 1e-9);
    Vector res(5);
    est.getResiduals(est.getEstimParams(), res);
    for (int i = 0; i < 5; ++i) EXPECT_LT(res[i], 1e-10);
    // Without the transform the same residuals are far from zero.
    LDepthEstimator plain;
    plain.setDataColl(s.pt2D, s.pt3D, std::vector<bool>(5, false));
    // Residuals depend on the data and the given parameters alone, so this estimator needs no run
    // of its own. The pose is the correct one, but the flags now claim that camera 0 saw the
    // points.
    plain.getResiduals(est.getEstimParams(), res);
    EXPECT_GT(res[0], 1e-3);
}

TEST(LDepthEstimator, FlaggedItemWithoutTransformFailsAtEstimation)
{
    const LDepthEstimatorScene s = scene(4, aptest::truePose());
    LDepthEstimator est;
    // One flagged item is enough. The data itself is accepted, and the lack of a transformation is
    // reported only by estim, so the two setters may be called in either order.
    est.setDataColl(s.pt2D, s.pt3D, {false, true, false, false});
    expectError([&] { est.estim(); }, "Set rigidTx before use");
}

TEST(LDepthEstimator, DegenerateDataFailsWithoutResult)
{
    LDepthEstimator est;
    expectError([&] { est.getCamPoints3DColl(); }, "Call estim before use");
    // Four copies of one point: the distance system has rank one.
    const std::vector<Vector> pt2D(4, vec({0.1, 0.2})), pt3D(4, vec({0.0, 0.0, 1.0}));
    est.setDataColl(pt2D, pt3D, std::vector<bool>(4, false));
    EXPECT_FALSE(est.estim());
    // The same message as before any run: a failed estimation leaves no points behind to be read
    // by mistake.
    expectError([&] { est.getCamPoints3DColl(); }, "Call estim before use");
}

TEST(LDepthEstimator, SetDataCollChecks)
{
    const Vector p2 = vec({0.0, 0.0}), p3 = vec({0.0, 0.0, 1.0});
    struct Case {
        std::vector<Vector> pt2D, pt3D;
        std::vector<bool> flags;
        const char* msg;
    };
    // Image points need two coordinates and object points three. In the third case both kinds are
    // too short and the object point is reported, so its size is checked first.
    const std::vector<Case> cases = {
        {{p2, p2}, {p3}, {false, false}, "pt2DColl and pt3DColl sizes don't match"},
        {{p2, p2}, {p3, p3}, {false}, "Pt2DColl and rigidTxFlags don't match"},
        {{p2, vec({0.0})}, {p3, vec({0.0, 1.0})}, {false, false}, "Invalid pt3D vector size"},
        {{p2, vec({0.0})}, {p3, p3}, {false, false}, "Invalid pt2D vector size"},
    };
    for (const Case& c : cases) {
        LDepthEstimator est;
        expectError([&] { est.setDataColl(c.pt2D, c.pt3D, c.flags); }, c.msg);
    }
}

TEST(LDepthEstimator, RobustDriverFlagsGrossOutlier)
{
    // LMedS draws random samples; a fixed seed makes the run repeatable.
    initRandGene(3);
    LDepthEstimatorScene s = scene(10, aptest::truePose());
    s.pt2D[4][0] += 0.05;  // about 60 pixels at these focal factors
    LDepthEstimator est;
    est.setDataColl(s.pt2D, s.pt3D, std::vector<bool>(10, false));
    LMedS lmeds;
    lmeds.setEstimator(&est);
    ASSERT_TRUE(lmeds.robustEstimation());
    for (unsigned int i = 0; i < 10; ++i) EXPECT_EQ(lmeds.isOutlier(i), i == 4) << i;
    // LMedS works on est itself, so afterwards est holds the fit to the nine remaining points and
    // not to the full set of ten.
    EXPECT_EQ(est.getCamPoints3DColl().size(), 9u);
    EXPECT_LT(maxAbsDiff(poseOf(est.getEstimParams()), aptest::truePose()), 1e-9);
}
