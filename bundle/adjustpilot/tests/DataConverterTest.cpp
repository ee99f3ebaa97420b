/*
 * Checks the conversion between the two camera vector layouts and the saving and restoring of
 * sensors and poses in files. The sensor tests fill a container, save it, restore the file into a
 * second container and compare the parameters exactly. The failure tests look at what is left
 * behind: an unchanged target vector, no file, or an unchanged object count. Restoring a pose also
 * creates the camera frames when the target container already holds the cameras, so there the
 * sensor has to be in place before the pose.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <cmath>

#include "bundle/adjustpilot/DataConverter.h"
#include "bundle/adjustpilot/tests/SyntheticSensor.h"
#include "bundle/adjuststore/Camera.h"
#include "bundle/adjuststore/Container.h"
#include "bundle/adjuststore/FrameTx.h"
#include "bundle/adjuststore/RigidTx.h"
#include "bundle/adjuststore/SensorTx.h"
#include "testing/TestSupport.h"

using aptest::expectError;
using aptest::vec;

namespace {

// Each value equals its index, so a copied element tells where it came from.
Vector iota(int n)
{
    Vector v(n);
    for (int i = 0; i < n; ++i) v[i] = i;
    return v;
}

// Both light modes set, the visible one a little apart.
Vector bdlCamera()
{
    // Ten values per light mode, written as sub-vectors at offsets 0 and 10. The modes differ, so
    // swapping them would not go unnoticed.
    Vector v(20);
    v(0, aptest::camera(-0.05, 1e-3));
    Vector visible = aptest::camera(-0.04);
    visible[0] += 5.0;
    v(10, visible);
    return v;
}

// Stereo sensor "S" with both cameras and a non-neutral rigid transformation.
void fillSensor(bdl::Container& c)
{
    c.createCameraAndRigidTx("0", "S")->setParams(bdlCamera());
    c.createCameraAndRigidTx("1", "S")->setParams(bdlCamera());
    // The first six of the 24 values are the true pose; the rest stay nonzero, such as 0.06 at
    // index 6, so that a value lost on the way to the file shows up.
    Vector rigid = iota(24) * 0.01;
    rigid(0, aptest::trueRigidParams());
    c.getRigidTx("1", "S")->setParams(rigid);
}

}  // namespace

TEST(DataConverter, CameraVectorLayouts)
{
    Vector b(20);
    bctrl::camParamsToBdl(iota(30), b);
    // The 30-value layout uses blocks of 15, of which the first ten go into the camera vector.
    // Element 9 comes from 9, but element 10 comes from 15 and element 19 from 24.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(b[i], i < 10 ? i : i + 5) << i;

    Vector vt(30);
    const Vector cam = bdlCamera();
    bctrl::camParamsToVT(cam, vt);
    Vector back(20);
    bctrl::camParamsToBdl(vt, back);
    EXPECT_TRUE(back == cam);
    // The round trip reads only twenty of the entries back, so the remaining ones are checked here
    // at least for being finite.
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(std::isfinite(vt[i])) << i;
}

TEST(DataConverter, WrongSizesLeaveTheTargetUnchanged)
{
    Vector small(20, Vector::ZERO), b(20, Vector::ZERO), shortB(10, Vector::ZERO),
        vt(30, Vector::ZERO);
    expectError([&] { bctrl::camParamsToVT(bdlCamera(), small); }, "Invalid vector size");
    expectError([&] { bctrl::camParamsToVT(shortB, vt); }, "Invalid vector size");
    // Here the source has the right size and the target is wrong; the next line has it the other
    // way round.
    expectError([&] { bctrl::camParamsToBdl(iota(30), shortB); }, "Invalid vector size");
    expectError([&] { bctrl::camParamsToBdl(iota(20), b); }, "Invalid vector size");
    EXPECT_TRUE(small == Vector(20, Vector::ZERO));
    EXPECT_TRUE(vt == Vector(30, Vector::ZERO));
    EXPECT_TRUE(b == Vector(20, Vector::ZERO));
}

TEST(DataConverter, FailedInverseFitWritesNoSensorFile)
{
    testsupport::TempDir dir("adjustpilot");
    bdl::Container c;
    fillSensor(c);
    Vector cam = bdlCamera();
    // Index 15 is K1 of the second block, 10 + 5. Camera 0 stays valid, so the failure arises at
    // the second camera and still no file may remain.
    cam[15] = 1e300;  // visible K1: the undistorted points overflow
    c.getCamera("1", "S")->setParams(cam);
    expectError([&] { bctrl::saveSensor(c, "S", dir / "s.sensor"); },
                "Inverse distortion fit failed");
    EXPECT_FALSE(boost::filesystem::exists(dir / "s.sensor"));
}

TEST(DataConverter, SensorFileRoundTrip)
{
    testsupport::TempDir dir("adjustpilot");
    const std::string file = dir / "s.sensor";
    bdl::Container c;
    fillSensor(c);
    bctrl::saveSensor(c, "S", file);

    bdl::Container r;
    bctrl::restoreSensor(file, r);
    EXPECT_EQ(r.countNbCamera("S"), 2u);
    for (const char* id : {"0", "1"})
        EXPECT_TRUE(r.getCamera(id, "S")->getParams() == bdlCamera()) << id;
    EXPECT_TRUE(r.getRigidTx("1", "S")->getParams() == c.getRigidTx("1", "S")->getParams());
    // Camera 0 is the reference of the sensor, so its transformation comes back as a default one.
    EXPECT_TRUE(r.getRigidTx("0", "S")->getParams() == bdl::RigidTx().getParams());

    // The sensor is there already: the container refuses, nothing is added.
    const unsigned int before = r.getNbTotObjects();
    EXPECT_THROW(bctrl::restoreSensor(file, r), Error);
    EXPECT_EQ(r.getNbTotObjects(), before);
}

TEST(DataConverter, SaveSensorNeedsBothCamerasAndTheRigidTransformation)
{
    testsupport::TempDir dir("adjustpilot");
    bdl::Container c;
    c.createCameraAndRigidTx("0", "S")->setParams(bdlCamera());
    expectError([&] { bctrl::saveSensor(c, "S", dir / "a"); }, "Can't find camera 1 for sensor S");
    // Sensor T does not exist at all, and the first lookup, that of camera 0, is the one reported.
    expectError([&] { bctrl::saveSensor(c, "T", dir / "a"); }, "Can't find camera 0 for sensor T");
    EXPECT_FALSE(boost::filesystem::exists(dir / "a"));
}

TEST(DataConverter, PoseFileRoundTripMakesTheFrames)
{
    testsupport::TempDir dir("adjustpilot");
    const std::string file = dir / "p.pose";
    bdl::Container c;
    fillSensor(c);
    const Vector pose = vec({0.1, -0.2, 0.3, 10.0, -20.0, 1500.0});
    c.createSensorTx("P", "S")->setParams(pose);
    bctrl::savePose(c, "P", "S", file);
    // The failed save uses the same path as the good one before it; the restore below then shows
    // that the existing file was left intact.
    expectError([&] { bctrl::savePose(c, "Q", "S", file); }, "Can't find sensorTx Q for sensor S");

    bdl::Container r;
    // The cameras and their rigid transformations must exist before the restore, because the
    // frames are built from them.
    fillSensor(r);
    bctrl::restorePose(file, r);
    const bdl::SensorTx* got = r.getSensorTx("P", "S");
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->getParams() == pose);
    EXPECT_EQ(r.countNbSensorTx("S"), 1u);
    for (const char* cam : {"0", "1"}) {
        const bdl::FrameTx* frame = r.getFrameTx("P", cam, "S");
        ASSERT_NE(frame, nullptr) << cam;
        // The object is first moved into the sensor frame by the pose and then into the camera
        // frame by the rigid transformation, hence this order of the product.
        const MatrixTH want(r.getRigidTx(cam, "S")->getMatrixTH() * got->getMatrixTH());
        EXPECT_LT(aptest::maxAbsDiff(frame->getMatrixTH(), want), 1e-12) << cam;
    }

    // No cameras: only the pose.
    bdl::Container bare;
    bctrl::restorePose(file, bare);
    EXPECT_NE(bare.getSensorTx("P", "S"), nullptr);
    EXPECT_EQ(bare.getNbTotObjects(), 1u);
}
