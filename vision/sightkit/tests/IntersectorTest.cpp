/*
 * Checks the linear intersector, which finds a 3D point from its pixels in two or more cameras.
 * Cameras and transforms go in first, then one observation per camera, then estim, after which the
 * point and its covariance can be read. Ideal pixels of one known point are the common input; some
 * tests shift a pixel or pass a subset to see how observations are matched to cameras and how
 * residuals respond.
 */
#include "vision/sightkit/Intersector.h"

#include "library/processing/math/MathError.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/EpipolarGeometry.h"
#include "vision/sightkit/Intersection.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::expectError;
using vistest::pinholeCamera;
using vistest::vec;

namespace {

// Makes these two members public, so a test can estimate from a chosen sample and read the result
// without going through estim.
struct TestIntersector : vis::Intersector {
    using vis::Intersector::_vEstimParams;
    using vis::Intersector::computeEstimation;
};

// Pixel of reference-frame point p in the pinhole camera cam at transform tx.
Vector pixelOf(const Vector& cam, const Vector& tx, const Vector& p)
{
    const MatrixTH t(tx[0], tx[1], tx[2], tx[3], tx[4], tx[5]);
    const Vector c = t.getMatrixRot() * p + t.getVectorPos();
    // Entries 0 and 1 scale the unit coordinates and entries 2 and 3 shift them to the image
    // centre. The remaining camera entries are ignored here, so the pixel is exact for a camera
    // where they are zero.
    return vec({cam[0] * c[0] / c[2] + cam[2], cam[1] * c[1] / c[2] + cam[3]});
}

const Vector kPoint = vec({120, -60, 1800});

// Index i ties a camera, its transform and its observation together. The third camera has
// different intrinsics, so mixing up cameras would change the result.
struct ThreeCameras {
    std::vector<Vector> cams{pinholeCamera(), pinholeCamera(),
                             vec({1200, 1200, 600, 500, 0, 0, 0, 0, 0, 0})};
    // The zero transform makes the frame of camera 0 the reference frame.
    std::vector<Vector> txs{vec({0, 0, 0, 0, 0, 0}), vec({0.02, -0.3, 0.01, 400, 3, 50}),
                            vec({-0.1, 0.25, 0.0, -350, 40, 80})};
    std::vector<Vector> obs() const
    {
        std::vector<Vector> o;
        for (std::size_t i = 0; i < cams.size(); ++i) o.push_back(pixelOf(cams[i], txs[i], kPoint));
        return o;
    }
};

}  // namespace

// With camera 0 at the reference, the linear intersector agrees with the
// ray intersection on the same observations in unit coordinates.
TEST(IntersectorTest, TwoCamerasAgreeWithRayIntersection)
{
    const ThreeCameras rig;
    const std::vector<Vector> cams(rig.cams.begin(), rig.cams.begin() + 2);
    const std::vector<Vector> txs(rig.txs.begin(), rig.txs.begin() + 2);
    std::vector<Vector> obs = rig.obs();
    // Drops the third observation, since setDataColl refuses a count that differs from the number
    // of cameras.
    obs.pop_back();

    vis::Intersector intersector;
    intersector.setCaptors(cams, txs);
    intersector.setDataColl(obs);
    ASSERT_TRUE(intersector.estim());
    const Vector x = intersector.getEstimParams();

    // Undoes the pinhole model with the scales 1500 and 1510 and the centre (640, 512). Because
    // camera 0 sits at the reference, txs[1] is also the transform between the two cameras that
    // intersect needs.
    const Vector u0 = vec({(obs[0][0] - 640) / 1500, (obs[0][1] - 512) / 1510});
    const Vector u1 = vec({(obs[1][0] - 640) / 1500, (obs[1][1] - 512) / 1510});
    Vector ray(3);
    ASSERT_TRUE(vis::intersect(ray, u0, u1, txs[1], nullptr));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(ray[i], x[i], 1e-6);
        EXPECT_NEAR(kPoint[i], x[i], 1e-6);
    }
    EXPECT_EQ(3, intersector.getEstimCov().getRow());
    EXPECT_EQ(3, intersector.getEstimCov().getCol());
}

// A sample of two of three observations uses those two cameras only (found by
// value); the residuals cover all three, the third being its pixel offset.
TEST(IntersectorTest, SampleOfTwoOfThreeCameras)
{
    const ThreeCameras rig;
    std::vector<Vector> obs = rig.obs();
    // Moves the third pixel by (3, -4), a distance of 5, which is the residual expected when that
    // camera has no part in the estimate.
    obs[2][0] += 3.0;
    obs[2][1] -= 4.0;
    TestIntersector intersector;
    intersector.setCaptors(rig.cams, rig.txs);
    intersector.setDataColl(obs);
    // The reversed order shows that a sample's position does not select its camera; taken by
    // index, obs[1] would be paired with camera 0.
    ASSERT_TRUE(intersector.computeEstimation({obs[1], obs[0]}));
    Vector residuals(3);
    intersector.getResiduals(intersector._vEstimParams, residuals);
    EXPECT_NEAR(0.0, residuals[0], 1e-6);
    EXPECT_NEAR(0.0, residuals[1], 1e-6);
    EXPECT_NEAR(5.0, residuals[2], 1e-6);

    // All three: a least-squares point, residuals no longer zero.
    ASSERT_TRUE(intersector.estim());
    // The shifted pixel now pulls the point towards itself: its own residual falls below 5 while
    // the first two grow.
    intersector.getResiduals(intersector.getEstimParams(), residuals);
    EXPECT_GT(residuals[0] + residuals[1], 1e-3);
    EXPECT_LT(residuals[2], 5.0);
}

TEST(IntersectorTest, SampleErrors)
{
    const ThreeCameras rig;
    const std::vector<Vector> obs = rig.obs();
    TestIntersector intersector;
    intersector.setCaptors(rig.cams, rig.txs);
    intersector.setDataColl(obs);
    // A repeated observation cannot stand for two cameras, and a pixel that equals none of the
    // stored ones has no camera at all. Both are refused by exception, not by a false return.
    expectError([&] { intersector.computeEstimation({obs[1], obs[1]}); }, "bad parameter value");
    expectError(
        [&] {
            intersector.computeEstimation({obs[0], vec({1, 2})});
        },
        "bad parameter value");
}

TEST(IntersectorTest, SetUpErrors)
{
    const ThreeCameras rig;
    vis::Intersector intersector;
    expectError([&] { intersector.setCaptors({rig.cams[0]}, {rig.txs[0]}); }, "bad parameter size");
    expectError(
        [&] {
            intersector.setCaptors(rig.cams, {rig.txs[0], rig.txs[1]});
        },
        "bad parameter size");
    expectError(
        [&] {
            // Nine camera values instead of ten, and below seven transform values instead of six,
            // are refused even though the counts of cameras and transforms agree.
            intersector.setCaptors({rig.cams[0], Vector(9)}, {rig.txs[0], rig.txs[1]});
        },
        "bad parameter size");
    expectError(
        [&] {
            intersector.setCaptors({rig.cams[0], rig.cams[1]}, {rig.txs[0], Vector(7)});
        },
        "bad parameter size");
    intersector.setCaptors(rig.cams, rig.txs);
    std::vector<Vector> obs = rig.obs();
    expectError([&] { intersector.setDataColl({obs[0], obs[1]}); }, "bad parameter size");
    obs[1] = vec({1, 2, 3});
    expectError([&] { intersector.setDataColl(obs); }, "bad parameter size");
    // Having cameras set is not enough to read a result. This error is a MathError, unlike the
    // set-up errors above, which use the default type of expectError.
    expectError<MathError>([&] { intersector.getEstimParams(); }, "Call estim before use");
}
