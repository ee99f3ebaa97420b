/*
 * Tests the checks that a point, or the identified targets of a rigid body, lie inside an oriented
 * box and between a near and a far plane. The point tests fix the boundary rules first, and the
 * rigid-body tests build on them with a body whose targets stand at known sensor positions.
 * Expected positions are worked out by hand or by a separate rotation helper, so the checker is
 * not compared with itself. The clipping flag decides which of the two body checks looks at the
 * planes, and several tests set it for that reason. Refused targets are also checked through the
 * warnings captured from the "Analyzer" logger.
 */
#include "detection/VolumeChecker.h"

#include <cmath>

#include "bodies/stiffset/Stiffset.h"
#include "testing/RigidBodyScenes.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;

// Builds a three-element vector; the checker throws on a shorter one, as AxisAlignedBox shows with
// two elements.
Vector vcPoint(double x, double y, double z)
{
    Vector p(3);
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
}

// Order of the array: three full edge lengths, the centre, then the three angles. The tenth entry
// stays 0 in these tests.
boost::array<double, 10> vcVolume(double a, double b, double c, double x = 0, double y = 0,
                                  double z = 0, double chi = 0, double beta = 0, double alpha = 0)
{
    return {{a, b, c, x, y, z, chi, beta, alpha, 0.0}};
}

TEST(VolumeChecker, FreshCheckerAndPlanes)
{
    VolumeChecker v;
    EXPECT_FALSE(v.isVolumeDefined());
    EXPECT_FALSE(v.getClippingZ());
    EXPECT_EQ(v.getNearPlane(), 1500u);
    EXPECT_EQ(v.getFarPlane(), 3500u);
    // With clipping off the plane test passes any depth, even 99999, far past the far plane of
    // 3500.
    EXPECT_TRUE(v.checkPtInPlanes(vcPoint(0, 0, 99999)));
    EXPECT_FALSE(v.checkPtInVolume(vcPoint(0, 0, 0)));  // no volume: outside

    v.setClippingZ(true);
    // Both planes are exclusive: 1500 and 3500 fail while 1500.001 and 3499.999 pass. The sign of
    // z counts, so -2000 fails although its magnitude lies between the planes.
    const struct {
        double z;
        bool in;
    } cases[] = {{1500.0, false},  {1500.001, true}, {2500.0, true},
                 {3499.999, true}, {3500.0, false},  {-2000.0, false}};
    for (const auto& c : cases) EXPECT_EQ(v.checkPtInPlanes(vcPoint(5, -5, c.z)), c.in) << c.z;
    // The largest 32-bit unsigned far plane must survive the comparison with a double: 4294967294
    // is still one below it.
    v.setClippingPlanes(10, 4294967295u);
    EXPECT_TRUE(v.checkPtInPlanes(vcPoint(0, 0, 4294967294.0)));
    EXPECT_FALSE(v.checkPtInPlanes(vcPoint(0, 0, 10.0)));
}

TEST(VolumeChecker, AxisAlignedBox)
{
    VolumeChecker v;
    v.initVolume(vcVolume(100, 200, 300));
    EXPECT_TRUE(v.isVolumeDefined());
    // Edges are full lengths, so 100, 200, 300 reach 50, 100 and 150 from the centre. The faces
    // themselves count as outside, on the negative side too.
    const struct {
        double x, y, z;
        bool in;
    } cases[] = {{49.9, 0, 0, true}, {50, 0, 0, false},   {-50, 0, 0, false},  {0, -99, 149, true},
                 {0, 100, 0, false}, {0, 0, -150, false}, {0, 0, 149.99, true}};
    for (const auto& c : cases)
        EXPECT_EQ(v.checkPtInVolume(vcPoint(c.x, c.y, c.z)), c.in)
            << c.x << " " << c.y << " " << c.z;
    EXPECT_THROW(v.checkPtInVolume(Vector(2)), Error);
}

TEST(VolumeChecker, ZeroVolumeIsUndefined)
{
    VolumeChecker v;
    // Zero edges leave the volume undefined even though initVolume was called; both tests then
    // answer false instead of throwing.
    v.initVolume(vcVolume(0, 0, 0));
    EXPECT_FALSE(v.isVolumeDefined());
    EXPECT_FALSE(v.checkPtInVolume(vcPoint(0, 0, 0)));
    Rb::Stiffset body("b");
    body.insertTarget(1, 0, 0, 0);
    MatrixTH pose;
    EXPECT_FALSE(v.checkRbInVolume(pose, body, {{1, true}}));
}

TEST(VolumeChecker, RotatedBoxAgainstPointsPlacedByHand)
{
    const double chi = 0.3, beta = -0.5, alpha = 1.1;
    const double centre[3] = {40, -70, 2200};
    const double half[3] = {200, 150, 400};
    VolumeChecker v;
    v.initVolume(vcVolume(2 * half[0], 2 * half[1], 2 * half[2], centre[0], centre[1], centre[2],
                          chi, beta, alpha));
    // Box frame to sensor frame: p = R q + c, with R = Rz(chi) Ry(beta)
    // Rx(alpha).
    double rot[3][3];
    testsupport::eulerRotation(chi, beta, alpha, rot);
    auto place = [&](double qx, double qy, double qz) {
        const double q[3] = {qx, qy, qz};
        Vector p(3);
        for (int r = 0; r < 3; ++r)
            p[r] = rot[r][0] * q[0] + rot[r][1] * q[1] + rot[r][2] * q[2] + centre[r];
        return p;
    };
    // One axis at a time goes to 99 % and then 101 % of its half edge while the other two stay at
    // 50 %, so just that face decides. For axis 0 this means 198 inside and 202 outside, with a
    // half edge of 200.
    for (int axis = 0; axis < 3; ++axis)
        for (double sign : {-1.0, 1.0}) {
            double in[3] = {0.5 * half[0], -0.5 * half[1], 0.5 * half[2]};
            double out[3] = {in[0], in[1], in[2]};
            in[axis] = sign * 0.99 * half[axis];
            out[axis] = sign * 1.01 * half[axis];
            EXPECT_TRUE(v.checkPtInVolume(place(in[0], in[1], in[2]))) << axis << " " << sign;
            EXPECT_FALSE(v.checkPtInVolume(place(out[0], out[1], out[2]))) << axis << " " << sign;
        }
    EXPECT_TRUE(v.checkPtInVolume(vcPoint(centre[0], centre[1], centre[2])));
}

// A body of three targets along x, 100 mm apart, placed at `at` (sensor
// frame) without rotation; the pose maps the sensor frame into the body's.
struct VcBody {
    Rb::Stiffset body{"rb"};
    MatrixTH sensorToBody;
    explicit VcBody(double x, double y, double z)
    {
        body.insertTarget(1, 0, 0, 0);
        body.insertTarget(2, 100, 0, 0);
        body.insertTarget(3, 200, 0, 0);
        // The inner matrix carries body coordinates to the sensor by a pure shift; the checks
        // expect the opposite direction, hence the inverse.
        sensorToBody = MatrixTH(MatrixTH(0, 0, 0, x, y, z).inverse());
    }
};

TEST(VolumeChecker, RigidBodyInVolumeAndPlanes)
{
    testsupport::LogCapture log("Analyzer");
    VolumeChecker v;
    // The box spans x from -150 to 150 and z from 500 to 4500, so the far plane at 3500 lies
    // inside it.
    v.initVolume(vcVolume(300, 500, 4000, 0, 0, 2500));
    v.setClippingZ(true);
    // Targets at x = -50, 50, 150: the last one lies outside the box.
    VcBody b(-50, 0, 2000);
    const std::map<int, bool> all{{1, true}, {2, true}, {3, true}};
    // Target 3 sits at x = 150, exactly on the face, which is enough to fail the whole body. The
    // warning gives box coordinates, so its z is 2000 - 2500 = -500.
    EXPECT_FALSE(v.checkRbInVolume(b.sensorToBody, b.body, all));
    EXPECT_TRUE(
        log.has(log4cplus::WARN_LOG_LEVEL, " Rb rb target 3 (150 , 0 , -500) out of volume :X--"));
    // A target marked false is not tested, so the same body now passes.
    EXPECT_TRUE(v.checkRbInVolume(b.sensorToBody, b.body, {{1, true}, {2, true}, {3, false}}));
    EXPECT_TRUE(v.checkRbInPlanes(b.sensorToBody, b.body, all));

    VcBody far(-100, 0, 3600);
    EXPECT_FALSE(v.checkRbInPlanes(far.sensorToBody, far.body, all));
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL,
                        " Rb rb target 1 (-100 , 0 , 3600) out of planes :1500 to 3500"));
    // With clipping on, the volume test leaves the planes alone.
    EXPECT_TRUE(v.checkRbInVolume(far.sensorToBody, far.body, all));
}

TEST(VolumeChecker, ClippingOffChecksThePlanesInTheVolumeTestQuietly)
{
    VolumeChecker v;
    v.initVolume(vcVolume(1000, 1000, 8000, 0, 0, 2500));
    VcBody far(-100, 0, 3600);
    const std::map<int, bool> all{{1, true}, {2, true}, {3, true}};
    testsupport::LogCapture log("Analyzer");
    // Clipping is off, so the plane check accepts the body without looking up any target.
    EXPECT_TRUE(v.checkRbInPlanes(far.sensorToBody, far.body, {}));  // map not read
    // The box reaches z = 6500, so 3600 is refused on account of the far plane alone.
    EXPECT_FALSE(v.checkRbInVolume(far.sensorToBody, far.body, all));
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).empty());
    VcBody near(-100, 0, 2000);
    EXPECT_TRUE(v.checkRbInVolume(near.sensorToBody, near.body, all));
}

TEST(VolumeChecker, RigidBodyErrors)
{
    VcBody b(0, 0, 2000);
    VolumeChecker v;
    // The undefined volume is reported before the empty map is.
    EXPECT_TRUE(raises([&] { v.checkRbInVolume(b.sensorToBody, b.body, {}); },
                       "Calibration Volume not Defined"));
    v.initVolume(vcVolume(1000, 1000, 8000, 0, 0, 2500));
    EXPECT_TRUE(raises([&] { v.checkRbInVolume(b.sensorToBody, b.body, {}); },
                       "iterIdent != mIdentifiedTargets.end()"));
    v.setClippingZ(true);
    EXPECT_TRUE(raises(
        [&] {
            // Target 2 has no entry. A missing entry is an error, unlike an entry that says false.
            v.checkRbInPlanes(b.sensorToBody, b.body, {{1, true}, {3, true}});
        },
        "iterIdent != mIdentifiedTargets.end()"));
}

TEST(VolumeChecker, CopiesKeepEveryField)
{
    VolumeChecker v;
    v.initVolume(vcVolume(100, 200, 300, 10, 0, 0));
    v.setClippingZ(true);
    v.setClippingPlanes(5, 50);
    VolumeChecker c(v);
    VolumeChecker d;
    d = v;
    // The box runs from x = -40 to 60. A copy that lost the centre would end at 50 and fail the
    // check at 59.
    for (const VolumeChecker* x : {&c, &d}) {
        EXPECT_TRUE(x->getClippingZ());
        EXPECT_EQ(x->getNearPlane(), 5u);
        EXPECT_EQ(x->getFarPlane(), 50u);
        EXPECT_TRUE(x->checkPtInVolume(vcPoint(59, 0, 0)));
        EXPECT_FALSE(x->checkPtInVolume(vcPoint(61, 0, 0)));
    }
}

}  // namespace
