#include "vision/sightkit/Point3DProj.h"

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::distortedCamera;
using vistest::expectError;
using vistest::pinholeCamera;
using vistest::vec;

TEST(ProjectionTest, PinholeProjection)
{
    Vector out(2);
    vis::projectPoint3D(vec({2, 4, 2}), out);
    EXPECT_EQ(1.0, out[0]);
    EXPECT_EQ(2.0, out[1]);
    vis::projectPoint3D(vec({3, -6, 3, 7}), out);  // fourth value ignored
    EXPECT_EQ(1.0, out[0]);
    EXPECT_EQ(-2.0, out[1]);

    expectError([&] { vis::projectPoint3D(vec({1, 1, 0}), out); }, "Invalid cam ref params 3D");
    expectError([&] { vis::projectPoint3D(vec({1, 1}), out); }, "Invalid vector size");
    Vector out3(3);
    expectError([&] { vis::projectPoint3D(vec({1, 1, 1}), out3); }, "Invalid vector size");
}

// u = fu X/Z + uc in the camera frame, the pose applied first; no distortion.
TEST(ProjectionTest, EuclidianProjectionThroughAPose)
{
    const MatrixTH pose(0.1, -0.2, 0.3, 10, -20, 1000);
    const Vector cam = distortedCamera();
    const Vector p = vec({30, 40, 50});
    const Vector c = pose.getMatrixRot() * p + pose.getVectorPos();
    const double u = 1500 * c[0] / c[2] + 640, v = 1510 * c[1] / c[2] + 512;

    Vector out(2), out3(3);
    vis::euclidianPerspProjPoint3D(p, pose, cam, out);
    EXPECT_NEAR(u, out[0], 1e-9);
    EXPECT_NEAR(v, out[1], 1e-9);
    vis::euclidianPerspProjPoint3D(p, pose, cam, out3);
    EXPECT_NEAR(u, out3[0], 1e-9);
    EXPECT_EQ(1.0, out3[2]);

    // Homogeneous point: the full 4x4 product, its fourth value not divided.
    vis::euclidianPerspProjPoint3D(vec({30, 40, 50, 1}), pose, cam, out);
    EXPECT_NEAR(u, out[0], 1e-9);
    const Vector c2 = pose.getMatrixRot() * p + 2.0 * pose.getVectorPos();
    vis::euclidianPerspProjPoint3D(vec({30, 40, 50, 2}), pose, cam, out);
    EXPECT_NEAR(1500 * c2[0] / c2[2] + 640, out[0], 1e-9);

    Vector out4(4);
    expectError([&] { vis::euclidianPerspProjPoint3D(p, pose, cam, out4); }, "Invalid vector size");
    expectError(
        [&] {
            vis::euclidianPerspProjPoint3D(vec({1, 2}), pose, cam, out);
        },
        "Invalid vector size");
    const MatrixTH shift(0, 0, 0, 10, -20, 1000);
    expectError(
        [&] {
            vis::euclidianPerspProjPoint3D(vec({5, 5, -1000}), shift, cam, out);
        },
        "Invalid cam ref params 3D");
}

// The residual compares the projection with the undistorted observation: an
// observation made by distorting the projection gives a zero residual.
TEST(ProjectionTest, ResidualsAgainstUndistortedObservation)
{
    const MatrixTH pose(0.0, 0.05, 0.0, 0, 0, 800);
    const Vector cam = distortedCamera();
    const Vector p = vec({100, -50, 0});
    Vector proj(2), obs(2), res(2);
    vis::euclidianPerspProjPoint3D(p, pose, cam, proj);
    Vector inv(5);
    ASSERT_TRUE(vis::computeInvCamParams(cam, inv, 500));
    vis::invDisto(proj, cam, inv, obs);
    vis::euclidianPerspProjPoint3DResiduals(obs, p, pose, cam, res);
    EXPECT_LT(std::hypot(res[0], res[1]), 0.05);

    obs[0] += 3.0;  // a shifted observation moves the residual the other way
    Vector moved(2);
    vis::euclidianPerspProjPoint3DResiduals(obs, p, pose, cam, moved);
    EXPECT_LT(moved[0], res[0] - 2.5);

    Vector res3(3);
    expectError([&] { vis::euclidianPerspProjPoint3DResiduals(obs, p, pose, cam, res3); },
                "Invalid vector size");
}

TEST(CentralRefTest, IdentityAndTranslation)
{
    MatrixTH central(0.3, 0.2, 0.1, 5, 6, 7);
    vis::cam0ToCentralRef(MatrixTH(), central);
    EXPECT_TRUE(central.equals(MatrixTH(), 1e-15));

    vis::cam0ToCentralRef(MatrixTH(0, 0, 0, -200, 4, 6), central);
    EXPECT_TRUE(central.equals(MatrixTH(0, 0, 0, -100, 2, 3), 1e-12));
}

// The central origin is the midpoint of the camera centres (camera 1 sits at
// -R^T t in camera-0 coordinates) and the central rotation applied twice is
// the relative rotation.
TEST(CentralRefTest, MidpointAndHalfRotation)
{
    const MatrixTH tx(0.05, 0.4, -0.02, -300, 10, 25);
    MatrixTH central;
    vis::cam0ToCentralRef(tx, central);

    const MatrixTH back(central.inverse());
    const Vector origin = back.getVectorPos();
    const Vector centre1 = MatrixTH(tx.inverse()).getVectorPos();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(0.5 * centre1[i], origin[i], 1e-9);

    const Matrix twice = central.getMatrixRot() * central.getMatrixRot();
    EXPECT_TRUE(twice.equals(tx.getMatrixRot(), 1e-12));
}
