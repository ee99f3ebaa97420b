/*
 * Checks the triangulator against points whose position is known in camera 0 coordinates. Each
 * point is turned into measured, distorted pixel positions, wrapped as a stamped blob pair,
 * triangulated, and compared with the same point moved to the central reference by a separate
 * calculation. Failures are checked as closely as successes: what message or cause they give, and
 * which fields of the target they leave as they were. The last case routes the work through a
 * temperature compensation object and back.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>

#include "correction/temperature/CorrectTemperatureXYZ.h"
#include "targets/triangulation/Target3DHistory.h"
#include "targets/triangulation/Triangulator.h"
#include "testing/StereoHead.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/Distortions.h"
#include "vision/sightkit/Point3DProj.h"

using testsupport::raises;

namespace {

// Takes pixel positions as a camera measures them, distortion included. The stamp must follow
// setRoughData, since triangulation works from the stamped position.
boost::shared_ptr<ocip::Target3DHistory> pairAt(double u0, double v0, double u1, double v1)
{
    auto t = boost::make_shared<ocip::Target3DHistory>();
    auto b0 = boost::make_shared<ocip::Blob2D>("0_0_1");
    b0->setRoughData(u0, v0, 4, 4, 200);
    b0->stampFor3D();
    auto b1 = boost::make_shared<ocip::Blob2D>("1_0_1");
    b1->setRoughData(u1, v1, 4, 4, 200);
    b1->stampFor3D();
    t->setBlob(CamIdx0, b0, 1);
    t->setBlob(CamIdx1, b1, 1);
    return t;
}

// x0 is in camera 0 coordinates.
boost::shared_ptr<ocip::Target3DHistory> pairOf(const Vector& x0)
{
    double u0, v0, u1, v1;
    stereohead::measure(x0, u0, v0, u1, v1);
    return pairAt(u0, v0, u1, v1);
}

// Makes the three settings without which doIt raises an error.
ocip::Triangulator headTriangulator()
{
    ocip::Triangulator tri;
    tri.setCameraParams(CamIdx0, stereohead::cameraParams(0));
    tri.setCameraParams(CamIdx1, stereohead::cameraParams(1));
    tri.setCam0to1Transform(stereohead::stereoTx());
    return tri;
}

// Gives the expected result for x0, a point in camera 0 coordinates. The matrix is read row by
// row, four values to a row: for i = 1 the rotation part is m[4] to m[6] and the translation m[7].
Vector triangulatorTestCentralOf(const Vector& x0)
{
    const Vector s = stereohead::stereoTx();
    MatrixTH central;
    vis::cam0ToCentralRef(MatrixTH(s[0], s[1], s[2], s[3], s[4], s[5]), central);
    const double* m = central.data();
    Vector p(3);
    for (int i = 0; i < 3; ++i)
        p[i] = m[4 * i] * x0[0] + m[4 * i + 1] * x0[1] + m[4 * i + 2] * x0[2] + m[4 * i + 3];
    return p;
}

}  // namespace

// Supplies one setting at a time, so each doIt gets past the previous complaint and stops at the
// next: camera 0, camera 1, then the stereo transform. The order of the calls is therefore part of
// the test.
TEST(Triangulator, ParameterChecks)
{
    ocip::Triangulator tri;
    auto t = pairOf(stereohead::point(0, 0, 1500));
    EXPECT_TRUE(raises([&] { tri.doIt({t}); }, "No Triangulator Camera Param defined for 0"));
    EXPECT_TRUE(raises([&] { tri.setCameraParams(static_cast<CamIdx>(2), Vector(10)); },
                       "Incorrect Triangulator CamId 2"));
    EXPECT_TRUE(raises([&] { tri.setCameraParams(CamIdx1, Vector(9)); },
                       "Bad Triangulator Camera Param size for cam 1"));
    // The refused vector was not stored.
    EXPECT_EQ(tri.getCameraParams(CamIdx1).size(), 0);
    tri.setCameraParams(CamIdx0, stereohead::cameraParams(0));
    EXPECT_TRUE(raises([&] { tri.doIt({t}); }, "No Triangulator Camera Param defined for 1"));
    tri.setCameraParams(CamIdx1, stereohead::cameraParams(1));
    EXPECT_TRUE(raises([&] { tri.doIt({t}); }, "No Triangulator Stereo Param defined"));
    EXPECT_TRUE(
        raises([&] { tri.setCam0to1Transform(Vector(5)); }, "Bad Triangulator Stereo Param size"));
    EXPECT_TRUE(raises([&] { tri.setSensorCompensation(nullptr); },
                       "Temperature 3D Compensation Parameters are not Defined!"));
    // No target was touched.
    EXPECT_FALSE(t->getTargetStatus()[ocip::Triangulated]);
    tri.setCam0to1Transform(stereohead::stereoTx());
    EXPECT_EQ(tri.getCam0to1Transform().size(), 6);
}

TEST(Triangulator, PointsInTheCentralReferenceAndParallelRays)
{
    const ocip::Triangulator tri = headTriangulator();
    const Vector truth[] = {stereohead::point(0, 0, 1500), stereohead::point(-200, 150, 1200),
                            stereohead::point(350, -100, 2500)};
    std::vector<boost::shared_ptr<ocip::Target3DHistory>> list;
    for (const auto& x : truth) list.push_back(pairOf(x));
    // Parallel rays: camera 1 sees the direction of camera 0's optical axis.
    const Vector c0 = stereohead::cameraParams(0), c1 = stereohead::cameraParams(1);
    const Vector s = stereohead::stereoTx();
    // Subtracting the transformed origin cancels the translation and leaves only the rotated
    // direction.
    const Vector o1 = stereohead::toCam1(s, stereohead::point(0, 0, 0));
    const Vector d1 = stereohead::toCam1(s, stereohead::point(0, 0, 1000)) - o1;
    double pu = 640, pv = 512, qu = 0, qv = 0;
    stereohead::project(c1, d1, qu, qv);
    // Both positions are distorted because pairAt expects measured ones; the triangulator removes
    // the distortion again and recovers 640, 512 for camera 0.
    stereohead::distort(c0, pu, pv);
    stereohead::distort(c1, qu, qv);
    auto parallel = pairAt(pu, pv, qu, qv);
    // A marker value: it must survive, which shows that a failed intersection writes no
    // coordinate.
    parallel->x() = 7;
    // The failing pair goes second and a null goes last, so doIt has to carry on past the failure
    // and tolerate the null entry.
    list.insert(list.begin() + 1, parallel);
    list.push_back(nullptr);

    tri.doIt(list);
    EXPECT_FALSE(parallel->isValid());
    EXPECT_EQ(parallel->getCause(), "Triangulation failed");
    EXPECT_FALSE(parallel->getTargetStatus()[ocip::Triangulated]);
    EXPECT_EQ(parallel->x(), 7);
    // The undistorted positions are stored before the intersection fails.
    EXPECT_NEAR(parallel->get2DImgCoord(CamIdx0).x, 640, 1e-6);
    EXPECT_NEAR(parallel->get2DImgCoord(CamIdx0).y, 512, 1e-6);

    int k = 0;
    for (const auto& x : truth) {
        // Skips the parallel pair at index 1: k = 0, 1, 2 picks entries 0, 2, 3.
        auto t = list[k == 0 ? 0 : k + 1];
        ++k;
        ASSERT_TRUE(t->isValid());
        EXPECT_TRUE(t->getTargetStatus()[ocip::Triangulated]);
        const Vector p = triangulatorTestCentralOf(x);
        EXPECT_NEAR(t->x(), p[0], 1e-6);
        EXPECT_NEAR(t->y(), p[1], 1e-6);
        EXPECT_NEAR(t->z(), p[2], 1e-6);
        // Both rays come from the same point, so the gap between them is only rounding.
        EXPECT_LT(t->getError(), 1e-6);
        double u = 0, v = 0;
        // Projected without distortion, since the stored image coordinates are the undistorted
        // ones.
        stereohead::project(c0, x, u, v);
        EXPECT_NEAR(t->get2DImgCoord(CamIdx0).x, u, 1e-6);
        EXPECT_NEAR(t->get2DImgCoord(CamIdx0).y, v, 1e-6);
    }
}

TEST(Triangulator, ErrorIsTheGapLengthAndStampedPositionsAreUsed)
{
    const ocip::Triangulator tri = headTriangulator();
    const Vector x = stereohead::point(50, 20, 1500);
    double u0, v0, u1, v1;
    stereohead::measure(x, u0, v0, u1, v1);
    // Camera 1's blob moves 2 pixels down after its stamp: the stamp counts.
    auto t = pairAt(u0, v0, u1, v1 + 2.0);
    // The stamp holds v1 + 2 while the current centre is now the exact v1. Reading the current
    // centre would bring the error close to zero and fail the check below.
    t->getBlob(CamIdx1)->setCenter(u1, v1, "corrected");
    tri.doTarget(t);
    ASSERT_TRUE(t->isValid());
    // 2 pixels of vertical disparity at 1500 mm and f = 1480: about 2 mm.
    EXPECT_NEAR(t->getError(), 2.0 * 1500 / 1480, 0.1);

    // Rotation invariance: the gap in camera-0 coordinates has the same length.
    auto plain = pairAt(u0, v0, u1, v1 + 2.0);
    // This pair has the same stamps but no later setCenter, so equal errors show that the moved
    // centre had no influence.
    tri.doTarget(plain);
    EXPECT_DOUBLE_EQ(plain->getError(), t->getError());
}

TEST(Triangulator, CompensationReplacesTheIntersectionUntilReset)
{
    ocip::Triangulator tri = headTriangulator();
    auto comp = boost::make_shared<ttool::CorrectTemperatureXYZ>();
    tri.setSensorCompensation(comp);
    EXPECT_EQ(tri.getSensorCompensation(), comp);

    // Parameters never given: the compensation refuses, the positions stay.
    auto t = pairOf(stereohead::point(0, 0, 1500));
    // A marker again: with a compensation that refuses, not even the undistorted position is
    // written, unlike the plain path, which stores it before the intersection fails.
    t->set2DImgCoord(CamIdx0, Ipp::Point<double>(-1, -1));
    tri.doIt({t});
    EXPECT_FALSE(t->isValid());
    EXPECT_EQ(t->getCause(), "Triangulation failed");
    EXPECT_EQ(t->get2DImgCoord(CamIdx0).x, -1);

    // Defined but switched off: it triangulates plainly, as the triangulator.
    Vector inv0(5), inv1(5);
    vis::computeInvCamParams(stereohead::cameraParams(0), inv0, 200);
    vis::computeInvCamParams(stereohead::cameraParams(1), inv1, 200);
    // The parameters go to comp after it was handed to the triangulator. They take effect there
    // because both hold the same object, so no second setSensorCompensation is needed.
    comp->setCameraParams("0", stereohead::cameraParams(0), inv0);
    comp->setCameraParams("1", stereohead::cameraParams(1), inv1);
    comp->setStereoParams(stereohead::stereoTx());
    const Vector x = stereohead::point(-100, 80, 1800);
    auto viaComp = pairOf(x);
    tri.doTarget(viaComp);
    ASSERT_TRUE(viaComp->isValid());
    const Vector p = triangulatorTestCentralOf(x);
    EXPECT_NEAR(viaComp->x(), p[0], 1e-6);
    EXPECT_NEAR(viaComp->z(), p[2], 1e-6);
    double u = 0, v = 0;
    // The point has to be moved into camera 1's coordinates before it is projected with that
    // camera's parameters.
    stereohead::project(stereohead::cameraParams(1), stereohead::toCam1(stereohead::stereoTx(), x),
                        u, v);
    EXPECT_NEAR(viaComp->get2DImgCoord(CamIdx1).x, u, 1e-6);

    tri.resetSensorCompensation();
    EXPECT_FALSE(tri.getSensorCompensation());
    // Works without setting anything again: the triangulator kept its own camera and stereo
    // parameters while the compensation was in place.
    auto again = pairOf(stereohead::point(0, 0, 1500));
    tri.doTarget(again);
    EXPECT_TRUE(again->isValid());
}
