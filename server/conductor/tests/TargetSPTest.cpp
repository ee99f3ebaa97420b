// The target processor on scripted detection results: the monitor statuses
// of probe and reference frame, the processing cycle and the tip in the
// reference frame.
#include "server/conductor/modules/TargetSP.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <random>

#include "acquisition/grabmaster/GrabParams.h"
#include "bodies/stiffset/Stiffset.h"
#include "cameras/ImageSample.h"
#include "detection/CameraAdaptation.h"
#include "detection/OmbrelDetection.h"
#include "detection/VolumeChecker.h"
#include "frame/OmbrelMonitor.h"
#include "frame/RBCoordSystem.h"
#include "testing/MathTestValues.h"
#include "testing/RigidBodyScenes.h"
#include "testing/ScriptedDetection.h"
#include "testing/TestSupport.h"

namespace targetsptest {

using testsupport::apply;
using testsupport::ScriptedDetection;
using testsupport::vec;

// The processor with its compute step in reach.
struct Processor : TargetSP {
    using TargetSP::compute;
    using TargetSP::TargetSP;
};

MatrixTH poseOf(const boost::array<double, 6>& p)
{
    // The first three numbers are the rotation angles in radians, the last three the translation.
    return MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5]);
}

// Probe poses that face the head (pass a 40 degree direction check) and one
// turned sideways.
const boost::array<double, 6> kProbePose{{M_PI + 0.1, -0.05, 0.3, 10.0, -20.0, 1500.0}};
// Differs from kProbePose in every component, so a test can tell a renewed pose from a kept one.
const boost::array<double, 6> kProbePose2{{M_PI - 0.2, 0.1, -0.4, -30.0, 40.0, 1300.0}};

// A pose whose -Z axis lies sideways (|R22| below cos 40 degrees).
boost::array<double, 6> sidewaysPose()
{
    // Turns by 90 degrees about one angle, then the other, and keeps the pose that really tilts
    // the Z axis. The bound 0.5 is the cosine of 60 degrees, well below the 0.77 of the 40 degree
    // limit.
    for (const boost::array<double, 6> p : {boost::array<double, 6>{{M_PI / 2, 0, 0, 10, -20, 1500}},
                                            boost::array<double, 6>{{0, M_PI / 2, 0, 10, -20, 1500}}})
        if (std::fabs(MatrixTH(p[0], p[1], p[2], p[3], p[4], p[5])[2][2]) < 0.5) return p;
    ADD_FAILURE() << "no sideways pose";
    return {};
}
const boost::array<double, 6> kAwayPose = sidewaysPose();
const boost::array<double, 6> kFramePose{{-0.2, 0.1, 0.05, 100.0, 50.0, 1400.0}};

// Runs the processor on detections written by hand. `steps` is shared with the processor: a test
// fills steps->bodies by body id, calls pair(), and reads the flags and the monitor. The volume
// and cameras are declared before the engine, and the engine before the processor, because each is
// built from the ones above it.
struct TargetSPTest : ::testing::Test {
    VolumeChecker volume;
    CameraAdaptation cam0, cam1;
    OmbrelDetection engine{volume, cam0, cam1, false};
    std::shared_ptr<ScriptedDetection> steps = std::make_shared<ScriptedDetection>();
    std::unique_ptr<Processor> sp{new Processor(engine, volume, steps)};
    boost::shared_ptr<RBCoordSystem> cs = boost::make_shared<RBCoordSystem>();
    // Both bodies are drawn from this one generator, probe first, so exchanging their declarations
    // would change their geometry.
    std::mt19937 random{7};
    boost::shared_ptr<Rb::Stiffset> probe =
        testsupport::makeIdentifiableBody(random, "probe", 8, 200.0, 0.5);
    boost::shared_ptr<Rb::Stiffset> frame =
        testsupport::makeIdentifiableBody(random, "frame", 6, 150.0, 0.5);
    grabMaster::GrabParams gp;
    ImageSample img0, img1;
    Vector tipPos = vec(1.0, 2.0, -60.0), tipDir = vec(0.0, 0.6, -0.8);

    void SetUp() override
    {
        // All mask bits are set, so no target of the probe is filtered out.
        sp->setProbeTargets(0xFFFFFFFFu, 180);
        sp->setMaximalProbeAngle(40.0);
        sp->setTargetRf(cs);
        sp->setProbeRB(probe);
        sp->setTipData(tipPos, tipDir);
        // Comes last because it builds the search list from the probe and frame set above. The
        // coordinate system isn't to be detected yet, so tests start without a required frame.
        sp->resetRbToLocalize();
        steps->bodies["probe"] = ScriptedDetection::seen(kProbePose);
    }
    void requireFrame()
    {
        cs->setStiffset(*frame);
        cs->detectIt(true);
        // The search list was built without the frame, so it has to be built again once the body
        // is set and detection switched on.
        sp->resetRbToLocalize();
    }
    SensorProcessor::ProcessResult pair()
    {
        // Each pair needs a fresh init(), since a second detection on an acquired pair is refused.
        sp->init();
        return sp->process(gp, img0, img1);
    }
    // The statuses are read from the monitor of the whole process and keep their value until
    // something sets them again, so each check follows a pair() or an explicit setting.
    static int probeStatus() { return OmbrelMonitor::getInstance().getProbeDetectStatus(); }
    static int csStatus() { return OmbrelMonitor::getInstance().getCSStatus(); }
};

TEST_F(TargetSPTest, StatusesFollowTheTableForProbeAndFrame)
{
    struct Case {
        const char* bits;  // bit 3 ... bit 0
        bool dazzled;
        bool facing;  // pose passes the direction check
        int status;
    };
    // Bit 3 is the leftmost character. With bits 0 and 1 set, a clear bit 2 gives 2 and a clear
    // bit 3 gives 3. Losing bit 0 or 1 gives 4. Dazzling turns a lost body into 5 but leaves a
    // fully seen one at 1, and a turned-away probe falls from 1 to 4.
    const Case cases[] = {
        {"1111", false, true, 1},  {"1011", false, true, 2},  {"1111", true, true, 1},
        {"0111", false, true, 3},  {"0011", false, true, 3},  {"0111", true, true, 5},
        {"1101", false, true, 4},  {"1110", false, true, 4},  {"0000", false, true, 4},
        {"0000", true, true, 5},   {"1111", false, false, 4}, {"0011", false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bits) + (c.dazzled ? " dazzled" : "") +
                     (c.facing ? "" : " turned away"));
        steps->dazzled = c.dazzled;
        steps->bodies["probe"] = ScriptedDetection::seen(c.facing ? kProbePose : kAwayPose, c.bits);
        pair();
        EXPECT_EQ(probeStatus(), c.status);
        // Only statuses 1 and 2 count as detected.
        EXPECT_EQ(sp->probeDetected(), c.status <= 2);
    }

    // The reference frame's statuses read the same bits (no direction check).
    requireFrame();
    // The probe keeps the script of the last case above, turned away with bits "0011", so the
    // result of each pair here depends on the frame alone.
    for (const Case& c : cases) {
        if (!c.facing) continue;
        SCOPED_TRACE(std::string("frame ") + c.bits + (c.dazzled ? " dazzled" : ""));
        steps->dazzled = c.dazzled;
        steps->bodies["frame"] = ScriptedDetection::seen(kFramePose, c.bits, 4);
        const SensorProcessor::ProcessResult r = pair();
        EXPECT_EQ(csStatus(), c.status);
        // bits[3] is the last character and so bit 0. With "1110" the count must be 0, although
        // the script offers 4.
        EXPECT_EQ(OmbrelMonitor::getInstance().getCSNbIdent(), c.bits[3] == '1' ? 4 : 0);
        EXPECT_EQ(sp->rfDetected(), c.status <= 2);
        EXPECT_EQ(r, c.status <= 2 ? SensorProcessor::Acquired : SensorProcessor::AgainFailed);
    }
}

TEST_F(TargetSPTest, ProbeNotLookedForGivesStatusZero)
{
    // Empty tip data.
    sp->clearTipData();
    pair();
    EXPECT_EQ(probeStatus(), 0);
    EXPECT_FALSE(sp->probeDetected());

    // A body with an empty id, though the detection reports one.
    sp->setTipData(tipPos, tipDir);
    // A copy, so that clearing the id doesn't alter the fixture's own probe.
    auto anonymous = boost::make_shared<Rb::Stiffset>(*probe);
    anonymous->setId("");
    sp->setProbeRB(anonymous);
    steps->bodies[""] = ScriptedDetection::seen(kProbePose);
    pair();
    EXPECT_EQ(probeStatus(), 0);
    EXPECT_FALSE(sp->probeDetected());
}

TEST_F(TargetSPTest, WithoutRequiredFrameDetectAcceptsAndSendsNoFrameStatus)
{
    // Marker values: if the processor sent any frame status, 3 and 9 would be overwritten.
    OmbrelMonitor::getInstance().setCSStatus(StatusData::CSStatus(3));
    OmbrelMonitor::getInstance().setCSNbIdent(9);
    // Not even the probe is seen now, and the pair is still accepted, because only a required
    // frame can make it fail.
    steps->bodies.clear();
    EXPECT_EQ(pair(), SensorProcessor::Acquired);
    EXPECT_EQ(csStatus(), 3);
    EXPECT_EQ(OmbrelMonitor::getInstance().getCSNbIdent(), 9);
    EXPECT_EQ(sp->process(), SensorProcessor::Computed);
    // The computation succeeded, but there is no probe or frame to read. The getters must raise
    // instead of returning old values.
    EXPECT_TRUE(testsupport::raises(
        [&] {
            Vector p, d;
            sp->getProbeData(p, d);
        },
        "probeDetected()"));
    EXPECT_TRUE(testsupport::raises(
        [&] {
            MatrixTH m;
            sp->getRfData(m);
        },
        "rfDetected()"));
    EXPECT_TRUE(testsupport::raises([&] { sp->probeReliable(); }, "probeDetected()"));
}

TEST_F(TargetSPTest, ComputeGivesTipInReferenceFrame)
{
    // Sensor frame as the reference: the tip moved by the probe pose.
    ASSERT_EQ(pair(), SensorProcessor::Acquired);
    ASSERT_EQ(sp->process(), SensorProcessor::Computed);
    Vector p, d;
    sp->getProbeData(p, d);
    // The last argument separates a point, which is rotated and shifted, from a direction, which
    // is only rotated.
    const Vector ep = apply(poseOf(kProbePose), tipPos, true);
    const Vector ed = apply(poseOf(kProbePose), tipDir, false);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], ep[k], 1e-9);
        // Directions have length 1 and allow a tighter bound than positions, which reach about
        // 1500.
        EXPECT_NEAR(d[k], ed[k], 1e-12);
    }
    EXPECT_TRUE(sp->probeReliable());

    // A detected frame: the tip in the frame's coordinates, and the frame's
    // transform handed to the coordinate system.
    requireFrame();
    steps->bodies["frame"] = ScriptedDetection::seen(kFramePose);
    ASSERT_EQ(pair(), SensorProcessor::Acquired);
    ASSERT_EQ(sp->process(), SensorProcessor::Computed);
    sp->getProbeData(p, d);
    // The probe pose hasn't changed, so the expected tip is the earlier result brought into the
    // frame by the inverse of the frame's pose.
    const MatrixTH frameInv(poseOf(kFramePose).inverse());
    const Vector fp = apply(frameInv, ep, true), fd = apply(frameInv, ed, false);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(p[k], fp[k], 1e-9);
        EXPECT_NEAR(d[k], fd[k], 1e-12);
    }
    MatrixTH refToSensor;
    sp->getRfData(refToSensor);
    const MatrixTH framePose = poseOf(kFramePose);
    // Three rows of four columns cover the rotation and the translation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(refToSensor[r][c], framePose[r][c], 1e-9);
}

TEST_F(TargetSPTest, UnseenRequiredFrameFailsAndKeepsOldProbePose)
{
    requireFrame();
    steps->bodies["frame"] = ScriptedDetection::seen(kFramePose);
    ASSERT_EQ(pair(), SensorProcessor::Acquired);
    ASSERT_EQ(sp->process(), SensorProcessor::Computed);
    Vector before, beforeDir;
    sp->getProbeData(before, beforeDir);

    // Frame hidden, probe moved: refused, probe flagged, pose not renewed.
    steps->bodies.erase("frame");
    steps->bodies["probe"] = ScriptedDetection::seen(kProbePose2);
    // The missing frame refuses the pair as a whole, yet the probe flag and probe status 1 still
    // report what was seen in it.
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    EXPECT_TRUE(sp->probeDetected());
    EXPECT_FALSE(sp->rfDetected());
    EXPECT_EQ(csStatus(), 4);
    EXPECT_EQ(probeStatus(), 1);
    // Called directly because the pair was refused. It must work with the probe pose of the last
    // accepted pair, so the tip stays where it was.
    ASSERT_TRUE(sp->compute());
    Vector after, afterDir;
    sp->getProbeData(after, afterDir);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], before[k], 1e-9);

    // The same with the coordinate system disabled: the pose is renewed.
    cs->enable(false);
    // Disabling the system doesn't make the pair acceptable, since the frame is still required and
    // unseen. What changes is that the probe pose is taken over.
    EXPECT_EQ(pair(), SensorProcessor::AgainFailed);
    ASSERT_TRUE(sp->compute());
    sp->getProbeData(after, afterDir);
    const Vector moved = apply(poseOf(kProbePose2), tipPos, true);
    // The expected tip is in sensor coordinates, without the inverse of the frame.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(after[k], moved[k], 1e-9);
}

TEST_F(TargetSPTest, SecondDetectWithoutInitIsRefused)
{
    ASSERT_EQ(pair(), SensorProcessor::Acquired);
    // The expected text is the condition that the processor checks.
    EXPECT_TRUE(testsupport::raises(
        [&] { sp->process(gp, img0, img1); },
        "!canCompute() && (_state == Initialized ||_state == AgainSuccess ||_state == AgainFailed)"));
    // The count stays at 1, so the refusal comes before any detection is run. A new init() makes
    // the processor usable again.
    EXPECT_EQ(steps->detections, 1);
    EXPECT_EQ(pair(), SensorProcessor::Acquired);
}

TEST_F(TargetSPTest, SearchListsMaskAndThresholds)
{
    // Target ids 5, 37 and 6: mask bit 5 selects 5 and 37.
    auto body = boost::make_shared<Rb::Stiffset>("probe2");
    // The mask has 32 bits and ids wrap around it: 37 - 32 = 5 shares the bit of target 5, while 6
    // has its own.
    body->insertTarget(5, 0, 0, 0);
    body->insertTarget(37, 50, 0, 0);
    body->insertTarget(6, 0, 50, 0);
    // The first threshold goes to the probe and the second to the frame, as the checks of 0.25 and
    // 0.75 show.
    sp->setThresholds(0.25, 0.75);
    sp->setProbeTargets(1u << 5, 170);
    // The angle reaches the detection at once, before a body is set.
    EXPECT_EQ(steps->maxTargetAngle, 170);
    sp->setProbeRB(body);
    std::list<int> kept;
    body->getListTargetsToDetect(kept);
    EXPECT_EQ(kept, (std::list<int>{5, 37}));
    EXPECT_DOUBLE_EQ(body->getBestFitRmsThreshold(), 0.25);

    // Owner's bodies (flag 0), the probe (1), the frame (0).
    auto other = boost::make_shared<Rb::Stiffset>("other");
    // The owner's bodies stay in the list when requireFrame() builds it again, and come first.
    sp->setRbToLocalize({other});
    requireFrame();
    // Stops the test before the three entries are read by index.
    ASSERT_EQ(steps->rbSearchList.size(), 3u);
    EXPECT_EQ(steps->rbSearchList[0], other);
    EXPECT_EQ(steps->rbSearchList[1], body);
    // The entry is the body held by the coordinate system itself, not the fixture's `frame`.
    EXPECT_EQ(steps->rbSearchList[2], cs->getPStiffset());
    EXPECT_EQ(steps->rbSearchFlags, (std::vector<std::bitset<1>>{0, 1, 0}));
    EXPECT_DOUBLE_EQ(cs->getPStiffset()->getBestFitRmsThreshold(), 0.75);

    // A frame to detect without a body is refused.
    auto undefined = boost::make_shared<RBCoordSystem>(*cs);
    // The copy keeps the request for detection from `cs` but loses its body, which is the
    // combination that resetRbToLocalize() must refuse.
    undefined->setStiffset(Rb::Stiffset(""));
    ASSERT_TRUE(undefined->detectionRequired());
    sp->setTargetRf(undefined);
    EXPECT_TRUE(
        testsupport::raises([&] { sp->resetRbToLocalize(); }, "_pTargetRf->isDefined()"));
    EXPECT_TRUE(testsupport::raises([&] { sp->setTargetRf(nullptr); },
                                    "pTargetRf.get() != NULL"));

    // The target list reaches the detection; the destructor clears both.
    TargetSP::TargetSearchList targets;
    targets["C0"] = {{{1.0, 2.0, 3.0}}, ""};
    sp->setTargetList(targets);
    EXPECT_EQ(steps->tgtSearchList.size(), 1u);
    // Destroys the processor while the fixture still holds `steps`, so the counters can be read
    // afterwards. Each list must be cleared exactly once.
    sp.reset();
    EXPECT_EQ(steps->rbSearchListCleared, 1);
    EXPECT_EQ(steps->tgtSearchListCleared, 1);
}

TEST_F(TargetSPTest, IsRfDetectedReadsAnyBodyWithoutTouchingFlags)
{
    ASSERT_EQ(pair(), SensorProcessor::Acquired);
    // Bit 3 is clear, so the body doesn't count as detected. The later "1011" lacks only bit 2 and
    // does.
    steps->bodies["other"] = ScriptedDetection::seen(kFramePose, "0111");
    MatrixTH pose;
    std::vector<std::bitset<7>> flags;
    EXPECT_FALSE(sp->isRfDetected("other", pose, flags));
    steps->bodies["other"] = ScriptedDetection::seen(kFramePose, "1011");
    // One target entry, which must come back as the single element of `flags`.
    steps->bodies["other"].targets = {std::bitset<7>(5)};
    EXPECT_TRUE(sp->isRfDetected("other", pose, flags));
    EXPECT_EQ(flags.size(), 1u);
    const MatrixTH truth = poseOf(kFramePose);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_DOUBLE_EQ(pose[r][c], truth[r][c]);
    // The query found a body, but the flags still describe the acquired pair: no frame, and the
    // probe seen.
    EXPECT_FALSE(sp->rfDetected());
    EXPECT_TRUE(sp->probeDetected());
}

}  // namespace targetsptest
