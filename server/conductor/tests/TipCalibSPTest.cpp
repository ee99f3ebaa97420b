/*
 * Feeds synthetic probe poses to the two tip calibration processors and checks what they compute
 * against the geometry the poses were made from. Each pose puts the tip on a chosen point of the
 * sensor frame; the engine reports it, pair() runs one acquisition, and once the required count is
 * reached process() without arguments computes the result. The position calibration collects only
 * after suspend(false) and finds the point that stays put while the probe turns. The direction
 * calibration records a pose only on request through useMeasure(true) and derives a plane normal
 * from four tip positions. Both fixtures set thresholds, targets and body before init(), and a
 * further init() starts a new run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "detection/PivotCalibration.h"
#include "server/conductor/modules/ProbeOrientationTarget.h"
#include "server/conductor/modules/TipDirCalibSP.h"
#include "server/conductor/modules/TipPosCalibSP.h"
#include "server/conductor/tests/TipCalibFixture.h"

namespace tipsptest {

using tipcalibtest::distance;
using tipcalibtest::pivotPose;
using tipcalibtest::vec;

struct TipPosCalibSPTest : ::testing::Test, tipcalibtest::Detection {
    // Detection is a base and not a member, so engine and volume already exist when sp is built
    // from them.
    TipPosCalibSP sp{engine, volume, "tip"};
    // The seed is fixed, so a given standard library repeats the same body and noise on each run.
    // The generator must stay above body, whose initialiser draws from it.
    std::mt19937 random{3};
    boost::shared_ptr<Rb::Stiffset> body =
        testsupport::makeIdentifiableBody(random, "probe", 9, 200.0, 0.5);
    // The tip is given in the probe frame and the fixed point in the sensor frame; pivotPose()
    // makes poses that bring the two together.
    const Vector tip = vec(1.5, -2.0, -95.0);
    const Vector fixed = vec(30.0, -40.0, 1600.0);

    void SetUp() override
    {
        // The limit is set far above the number of failures these tests cause, so they are not
        // cancelled early; the test of the limit itself lowers it to 3.
        sp.setAcqCountToResign(1000);
        sp.setThresholds(0.25, 0.1, 0.5);
        // 511 is 2^9 - 1, nine set bits, one for each of the body's nine targets.
        sp.setProbeTargets(511, 180);
        sp.setProbeRB(body);
        sp.init();
    }
    SensorProcessor::ProcessResult pair() { return sp.process(gp, img0, img1); }
};

TEST_F(TipPosCalibSPTest, NoisyPivotGivesTheTipWithinAHundredthOfAMillimetre)
{
    const unsigned short count = 120;
    sp.setAcqCountRequired(count);
    std::normal_distribution<double> noise(0.0, 0.02);
    std::uniform_real_distribution<double> angle(-0.6, 0.6);
    std::vector<boost::array<double, 6>> measures;
    // Suspended: the monitor hears of every pair, nothing is collected.
    engine.locate(pivotPose(0.1, 0.2, 0.3, tip, fixed));
    // A suspended processor still locates the probe and publishes its status. Only the collecting
    // is off, so progress stays at 0.
    EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    EXPECT_EQ(sp.progress(), 0);
    EXPECT_EQ(probeStatus(), 1);
    sp.suspend(false);
    SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
    for (int i = 0; i < count; ++i) {
        MatrixTH m = pivotPose(angle(random), angle(random), angle(random), tip, fixed);
        Vector t = m.getVectorPos();
        // Noise goes on the position alone, with a deviation of 0.02 per coordinate. The 0.01
        // allowed below is half of that, so the estimate has to combine many poses.
        for (int k = 0; k < 3; ++k) t[k] += noise(random);
        m.setVectorPos(t);
        engine.locate(m);
        r = pair();
        // The last pose returns Acquired instead of AgainSuccess, so it is left to the assertion
        // after the loop. Progress is an integer division: the first pose gives 100 / 120 = 0, the
        // second 200 / 120 = 1, the last but one 11900 / 120 = 99.
        if (i + 1 < count) {
            ASSERT_EQ(r, SensorProcessor::AgainSuccess) << i;
            EXPECT_EQ(sp.progress(), (100 * (i + 1)) / count);
        }
        // Rebuilds the measure the processor collects, the inverse of the reported pose, from the
        // engine's own six values. The results are compared for exact equality below, so the
        // arithmetic here has to match the processor's.
        const auto& q = engine.pose;
        MatrixTH inv(q[0], q[1], q[2], q[3], q[4], q[5]);
        inv.invert();
        const Euler e = inv.getEuler();
        const Vector p = inv.getVectorPos();
        measures.push_back({{e[0], e[1], e[2], p[0], p[1], p[2]}});
    }
    ASSERT_EQ(r, SensorProcessor::Acquired);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    double x, y, z;
    sp.getPivotPoint(x, y, z);
    EXPECT_LT(distance(vec(x, y, z), tip), 0.01);
    EXPECT_TRUE(sp.isValid());

    // The thresholds are strict: the estimator's own values fail.
    LinearPivotCalibration same("same");
    for (const auto& m : measures) same.addMeasure(m[0], m[1], m[2], m[3], m[4], m[5]);
    ASSERT_TRUE(same.compute());
    double sx, sy, sz, px, py, pz;
    same.getPivotPoint(px, py, pz);
    // Equality to the last bit is needed: the limits set next come from this second estimator and
    // must fall exactly on the processor's own values.
    ASSERT_EQ(px, x);
    same.getEstimStDev(sx, sy, sz);
    const double rms = same.getRms();
    EXPECT_EQ(sp.getRMS(), rms);
    const double worst = std::max({sx, sy, sz});
    // The second argument limits the largest of the three standard deviations and the third the
    // RMS. A limit equal to the value fails and the next double above it passes. isValid() follows
    // new limits without another process().
    sp.setThresholds(0.25, worst, 1.0);
    EXPECT_FALSE(sp.isValid());
    sp.setThresholds(0.25, std::nextafter(worst, 1.0), 1.0);
    EXPECT_TRUE(sp.isValid());
    sp.setThresholds(0.25, 1.0, rms);
    EXPECT_FALSE(sp.isValid());
    // Every ordered comparison with NaN is false, so a NaN limit must make the result invalid and
    // not switch the check off.
    sp.setThresholds(0.25, 1.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(sp.isValid());

    // After init nothing is estimated.
    sp.init();
    EXPECT_TRUE(
        testsupport::raises([&] { sp.getRMS(); }, "Not yet estimated or estimation has failed"));
    EXPECT_TRUE(testsupport::raises([&] { sp.getPivotPoint(x, y, z); },
                                    "Not yet estimated or estimation has failed"));
}

TEST_F(TipPosCalibSPTest, MonitorStatusFollowsTheRigidBodyBits)
{
    sp.setAcqCountRequired(10);
    struct Case {
        const char* bits;
        bool dazzled;
        int status;
        SensorProcessor::ProcessResult result;
    };
    // A bitset reads its string from the highest bit down. "1011" clears bit 2, which changes the
    // status but still succeeds; "0111" clears bit 3 and "1101" bit 1, and both fail. With bit 3
    // clear, the dazzled flag decides between status 5 and 3.
    const Case cases[] = {
        {"1111", false, 1, SensorProcessor::AgainSuccess},
        {"1011", false, 2, SensorProcessor::AgainSuccess},
        {"0111", true, 5, SensorProcessor::AgainFailed},
        {"0111", false, 3, SensorProcessor::AgainFailed},
        {"1101", false, 4, SensorProcessor::AgainFailed},
        {"0000", false, 4, SensorProcessor::AgainFailed},
    };
    engine.locate(pivotPose(0.1, 0.2, 0.3, tip, fixed));
    // suspend(false) is not called in this test, so the statuses are those of a processor that is
    // not collecting.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        engine.bits = std::bitset<4>(c.bits);
        engine.dazzled = c.dazzled;
        EXPECT_EQ(pair(), c.result);
        EXPECT_EQ(probeStatus(), c.status);
    }
    EXPECT_EQ(engine.searched, "probe");
    // The mask: targets 0 to 8 kept of a body with ids 0 to 8; 511 keeps all.
    std::list<int> kept;
    body->getTargetsList(kept);
    EXPECT_EQ(kept.size(), 9u);
    // The condition tests the pointer first, so an empty pointer is refused before any id is read
    // through it.
    EXPECT_TRUE(
        testsupport::raises([&] { sp.setProbeRB({}); }, "pRb.get() && ! pRb->getId().empty()"));
}

TEST_F(TipPosCalibSPTest, TrajectoryTargetOutsideToleranceCountsNothing)
{
    // Two targets, each asking for two measures in its first field; the second field is the first
    // angle. Together they make the 4 required measures, so each accepted pose is worth 25
    // percent.
    std::istringstream file("h\n2;0;0;0;100;0;0;0;100;0;1\n2;0.5;0;0;100;0;0;0;100;0;1\n");
    ProbeOrientationTargetsColl trajectory;
    file >> trajectory;
    // The processor works on this very object: the measure counts and the target index are read
    // back from it below.
    sp.setTrajectory(&trajectory);
    sp.setAcqCountRequired(4);
    sp.init();
    sp.suspend(false);
    bool ok = true;
    Euler measured, target;
    // Measured orientation: the inverse pose's angles negated; identity is
    // the first target.
    engine.locate(pivotPose(0.0, 0.0, 0.0, tip, fixed));
    EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    sp.getLastDetectionResult(ok, measured, target);
    EXPECT_TRUE(ok);
    EXPECT_EQ(trajectory.getNbMeasures(), 1u);
    EXPECT_EQ(sp.progress(), 25);
    // Far from the target: located, not accepted, not counted.
    engine.locate(pivotPose(0.4, 0.0, 0.0, tip, fixed));
    EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    // The return value only says that the probe was located. Whether the pose matched the target
    // is told by ok, so a display can show how far off it is.
    sp.getLastDetectionResult(ok, measured, target);
    EXPECT_FALSE(ok);
    EXPECT_EQ(trajectory.getNbMeasures(), 1u);
    EXPECT_EQ(sp.progress(), 25);
    EXPECT_EQ(target[0], 0.0);
    engine.locate(pivotPose(0.0, 0.0, 0.0, tip, fixed));
    EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    // The second accepted pose completes the first target, and the index moves on at once.
    EXPECT_EQ(trajectory.getCurTargetIdx(), 1u);
    // The second target asks for 0.5 on the first angle of the measure.
    engine.locate(pivotPose(0.0, 0.0, 0.0, tip, fixed));
    EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    sp.getLastDetectionResult(ok, measured, target);
    EXPECT_FALSE(ok);
    EXPECT_EQ(target[0], 0.5);
    // Works backwards from the wanted measure of 0.5. The measure is the negated angle of the
    // inverse pose, so the inverse must have -0.5; inverting that rotation gives the angles w for
    // the pose itself.
    MatrixTH want(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    want.setMatrixRot(Euler(-0.5, 0.0, 0.0));
    want.invert();
    const Euler w = want.getEuler();
    engine.locate(pivotPose(w[0], w[1], w[2], tip, fixed));
    EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    sp.getLastDetectionResult(ok, measured, target);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(measured[0], 0.5, 1e-12);
    EXPECT_EQ(sp.progress(), 75);
}

TEST_F(TipPosCalibSPTest, GivesUpAfterTheTryLimitAndRefusesTooFewPoses)
{
    sp.setAcqCountRequired(5);
    sp.setAcqCountToResign(3);
    sp.suspend(false);
    engine.hide();
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    // With a limit of 3, three failures are still tolerated and the fourth cancels.
    EXPECT_EQ(pair(), SensorProcessor::Cancelled);
    // Cancelled is not among the states that allow suspend(), not even to stop the collecting.
    // Only init() leads back to one that does.
    EXPECT_TRUE(testsupport::raises(
        [&] { sp.suspend(true); },
        "state() == SensorProcessor::Initialized || state() == SensorProcessor::AgainFailed || "
        "state() == SensorProcessor::AgainSuccess"));

    sp.init();
    sp.setAcqCountRequired(2);
    sp.suspend(false);
    engine.locate(pivotPose(0.1, 0.0, 0.0, tip, fixed));
    EXPECT_EQ(pair(), SensorProcessor::AgainSuccess);
    EXPECT_EQ(pair(), SensorProcessor::Acquired);
    // Acquired says no more than that the count was reached. Tip and fixed point make six
    // unknowns, and two equal poses give just three independent equations, so the computation
    // throws.
    EXPECT_THROW(sp.process(), Error);
    // A count of 0 never divides by zero.
    sp.init();
    sp.setAcqCountRequired(0);
    EXPECT_EQ(sp.progress(), 0);
}

struct TipDirCalibSPTest : ::testing::Test, tipcalibtest::Detection {
    // As in the fixture above, the Detection base has to exist before sp takes its engine and
    // volume.
    TipDirCalibSP sp{engine, volume};
    std::mt19937 random{5};
    boost::shared_ptr<Rb::Stiffset> body =
        testsupport::makeIdentifiableBody(random, "probe", 9, 200.0, 0.5);
    Vector tip = vec(20.0, 5.0, -80.0);
    Vector defaultDir = vec(0.0, 0.6, -0.8);

    void SetUp() override
    {
        sp.setAcqCountRequired(4);
        sp.setThresholds(0.25);
        sp.setProbeTargets(511, 180);
        sp.setProbeRB(body);
        sp.setTipData(tip, defaultDir);
        sp.init();
    }
    SensorProcessor::ProcessResult pair() { return sp.process(gp, img0, img1); }
    // A shot with the tip on `at` (sensor frame) from a pose of the given angles.
    SensorProcessor::ProcessResult shot(const Vector& at, double a, double b, double c)
    {
        engine.locate(pivotPose(a, b, c, tip, at));
        // The request goes in before the pair is processed, because the point is recorded from the
        // pose that this pair locates. It is refused right after init(), so a test has to run one
        // pair before its first shot.
        sp.useMeasure(true);
        return pair();
    }
};

TEST_F(TipDirCalibSPTest, FourShotsOnAPlaneGiveItsNormalInTheProbeFrame)
{
    EXPECT_TRUE(testsupport::raises([&] { sp.useMeasure(true); },
                                    "state() == AgainSuccess || state() == AgainFailed"));
    engine.hide();
    // A failed pair is enough to leave the initial state, and from here on useMeasure() is
    // accepted.
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    // A shot while the probe is not located records nothing.
    sp.useMeasure(true);
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    EXPECT_EQ(sp.shotCount(), 0);
    // The plane z = 0.3 x + 1500 (sensor frame), its normal n.
    const Vector n = [] {
        // Written as -0.3 x + z = 1500, the plane has the coefficients (-0.3, 0, 1) as its normal,
        // which is then scaled to length 1.
        Vector v = vec(-0.3, 0.0, 1.0);
        v /= v.length();
        return v;
    }();
    auto onPlane = [](double x, double y) { return vec(x, y, 0.3 * x + 1500.0); };
    const double first[3] = {0.2, -0.3, 0.4};
    // The probe is turned differently for each shot while the tip stays on the chosen points. The
    // orientation of this first shot fixes the frame of the result.
    EXPECT_EQ(shot(onPlane(0, 0), first[0], first[1], first[2]), SensorProcessor::AgainSuccess);
    EXPECT_EQ(shot(onPlane(40, 0), 0.1, 0.0, 0.2), SensorProcessor::AgainSuccess);
    EXPECT_EQ(shot(onPlane(40, 30), -0.2, 0.1, 0.0), SensorProcessor::AgainSuccess);
    // The fourth point is just below the plane: P0 - P3 points along +n.
    Vector p3 = onPlane(0, 30);
    // P0 - P3 is (0, -30, 2), and its product with (-0.3, 0, 1) is +2, so the normal points along
    // +n. The result is still expected to equal n closely, although this point lies off the plane:
    // it chooses the side and does not tilt the normal.
    p3[2] -= 2.0;
    EXPECT_EQ(shot(p3, 0.0, 0.3, -0.1), SensorProcessor::Acquired);
    EXPECT_EQ(sp.shotCount(), 4);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    double x, y, z;
    sp.getDirection(x, y, z);
    // Expected: n in the probe frame of the first shot.
    const MatrixTH firstPose = pivotPose(first[0], first[1], first[2], tip, onPlane(0, 0));
    // The pose's rotation turns probe directions into sensor directions; its transpose, the
    // inverse of a rotation, brings n back into the probe frame.
    const Vector want = firstPose.getMatrixRot().transpose() * n;
    EXPECT_NEAR(x, want[0], 1e-9);
    EXPECT_NEAR(y, want[1], 1e-9);
    EXPECT_NEAR(z, want[2], 1e-9);
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 1e-12);

    // Cancelling after the fourth shot: the still-set request records a new
    // fourth point, above the plane this time, so the normal flips.
    ASSERT_TRUE(sp.useMeasure());
    sp.cancelLastShot();
    EXPECT_EQ(sp.shotCount(), 3);
    Vector above = onPlane(0, 30);
    above[2] += 2.0;
    // shot() is not needed here: the request is still set, so locating the pose and processing one
    // pair records the point.
    engine.locate(pivotPose(0.0, 0.3, -0.1, tip, above));
    EXPECT_EQ(pair(), SensorProcessor::Acquired);
    ASSERT_EQ(sp.process(), SensorProcessor::Computed);
    sp.getDirection(x, y, z);
    // P0 - P3 is now (0, -30, -2) and the product is -2, so each component changes sign.
    EXPECT_NEAR(x, -want[0], 1e-9);
    EXPECT_NEAR(y, -want[1], 1e-9);
    EXPECT_NEAR(z, -want[2], 1e-9);
}

TEST_F(TipDirCalibSPTest, DegenerateShotsAndOtherCountsAreRefused)
{
    engine.hide();
    pair();
    // Two equal consecutive points, then three on one line.
    const Vector a = vec(0, 0, 1500), b = vec(10, 0, 1500), c = vec(20, 0, 1500);
    // In the first series P0 and P1 coincide and span no direction. In the second the first three
    // points share a line, so their cross product is zero, and the fourth point off that line does
    // not help.
    const std::vector<std::vector<Vector>> series = {{a, a, b, c}, {a, b, c, vec(0, 5, 1500)}};
    for (const auto& points : series) {
        // init() drops the points and the failed state of the previous series. The hidden pair
        // after it is needed again before shot() may set its request.
        sp.init();
        engine.hide();
        pair();
        SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
        for (const Vector& p : points) r = shot(p, 0.1, 0.2, 0.3);
        // The acquisition only counts points; their geometry is not judged until process() runs.
        ASSERT_EQ(r, SensorProcessor::Acquired);
        EXPECT_EQ(sp.process(), SensorProcessor::ComputeFailed);
        double x, y, z;
        EXPECT_TRUE(testsupport::raises([&] { sp.getDirection(x, y, z); },
                                        "Not yet estimated or estimation has failed"));
    }
    sp.setAcqCountRequired(3);
    sp.init();
    engine.hide();
    pair();
    SensorProcessor::ProcessResult r = SensorProcessor::Initialized;
    // These three points do span a plane, so the number of points is the sole reason for the
    // refusal. Bad geometry gives ComputeFailed, whereas a wrong count raises.
    for (const Vector& p : {a, b, vec(0, 5, 1500)}) r = shot(p, 0.1, 0.2, 0.3);
    ASSERT_EQ(r, SensorProcessor::Acquired);
    EXPECT_TRUE(testsupport::raises([&] { sp.process(); }, "_vPts.size() == 4"));
}

}  // namespace tipsptest
