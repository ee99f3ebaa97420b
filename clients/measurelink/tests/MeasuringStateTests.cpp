#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "clients/measurelink/core/DetectToMetroUCB.h"
#include "clients/measurelink/core/OAToMetroUCB.h"
#include "clients/measurelink/core/ProbeToMetroUCB.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "platform/timekeep/Clock.h"

using namespace metrotest;
using testsupport::PacketValue;

namespace {

// A polling host on the manual clock; the server's answers come as the
// coders deliver them, through the handlers.
struct Synch : ConnectedFixture {
    timekeep::ManualClock clock{1000.0};
    OAToMetroUCB oa;
    DetectToMetroUCB detect;
    ProbeToMetroUCB probe;

    void SetUp() override
    {
        ConnectedFixture::SetUp();
        connectIn(1);
    }
    // Asks for `mode` and confirms it as the server does: accept, mode and,
    // for modes other than 1, the acknowledge.
    void enterMode(int mode)
    {
        core->setModeStandard(mode);
        ASSERT_EQ((PacketValue{3, {std::to_string(mode)}}), sent());
        oa.onActionAccept(OAData::Measure, OAData::Accepted);
        oa.onModeSet(static_cast<OAData::OmbrelMode>(mode));
        if (mode != 1) detect.onAcknowledge();
        ASSERT_EQ(3, core->getActionStatus());
    }
    // Mode 4 with an empty trigger table: a mode reported again as it was
    // is confirmed at once and keeps the table.
    void freshMode4()
    {
        enterMode(1);
        enterMode(4);
        ASSERT_TRUE(core->trigPoses().empty());
    }
    void pose(bool ok, double time, double tag, int probeMode)
    {
        double m[16];
        for (int i = 0; i < 16; ++i) m[i] = tag + i;
        detect.onPose(ok, time, m, static_cast<OAData::ProbeMode>(probeMode));
    }
};

// The first element of a matrix read back (a pose's tag), -1 untouched.
struct Read {
    double m[16];
    Read() { std::fill(m, m + 16, -1.0); }
};

}  // namespace

TEST_F(Synch, ModeHandshakeConfirmsOnAcceptModeAndAcknowledge)
{
    core->setModeStandard(2);
    EXPECT_EQ((PacketValue{3, {"2"}}), sent());
    EXPECT_EQ(2, core->getActionStatus());
    oa.onActionAccept(OAData::Measure, OAData::Accepted);
    EXPECT_EQ(2, core->getActionStatus());
    oa.onModeSet(static_cast<OAData::OmbrelMode>(2));
    EXPECT_EQ(2, core->getActionStatus());  // the acknowledge is still awaited
    detect.onAcknowledge();
    EXPECT_EQ(3, core->getActionStatus());
    EXPECT_EQ(0, core->getActionStatus());  // reported once
    int action = -1, mode = -1;
    core->getActionAndMode(&action, &mode);
    EXPECT_EQ(7, action);
    EXPECT_EQ(2, mode);

    // Mode 1 awaits no acknowledge.
    core->setModeStandard(1);
    EXPECT_EQ((PacketValue{3, {"1"}}), sent());
    oa.onActionAccept(OAData::Measure, OAData::Accepted);
    oa.onModeSet(static_cast<OAData::OmbrelMode>(1));
    EXPECT_EQ(3, core->getActionStatus());
}

TEST_F(Synch, AnotherModeOrARefusalOfThePendingActionRefuses)
{
    core->setModeStandard(3);
    sent();
    oa.onModeSet(static_cast<OAData::OmbrelMode>(4));
    EXPECT_EQ(1, core->getActionStatus());
    EXPECT_EQ(1, core->getActionStatus());  // a refusal stays

    core->setModeStandard(2);
    sent();
    oa.onActionAccept(OAData::TipPosCalib, OAData::RefusedOngoing);  // not the pending action
    oa.onActionAccept(OAData::Measure, OAData::Ended);               // ignored
    EXPECT_EQ(2, core->getActionStatus());
    oa.onActionAccept(OAData::Measure, OAData::RefusedNotReady);
    EXPECT_EQ(1, core->getActionStatus());
    // A refusal once nothing is pending changes nothing.
    enterMode(2);
    oa.onActionAccept(OAData::Measure, OAData::RefusedOngoing);
    EXPECT_EQ(0, core->getActionStatus());
}

TEST_F(Synch, AConfirmationThatAwaitedTheAcknowledgeRestartsTheTriggers)
{
    enterMode(4);
    for (int i = 0; i < 3; ++i) pose(true, 1000 + 10 * i, 100 * i, 0);
    EXPECT_EQ(3u, core->trigPoses().size());
    // Mode 1 confirmed without acknowledge: the table stays.
    enterMode(1);
    EXPECT_EQ(3u, core->trigPoses().size());
    enterMode(4);
    EXPECT_TRUE(core->trigPoses().empty());
    // Reported again as it was, the mode is confirmed at once: the table stays.
    pose(true, 1900, 6, 0);
    enterMode(4);
    EXPECT_EQ(1u, core->trigPoses().size());
    freshMode4();
    pose(true, 2000, 7, 0);
    auto poses = core->trigPoses();
    ASSERT_EQ(1u, poses.size());
    EXPECT_EQ(1, poses.begin()->first);
}

TEST_F(Synch, PosesAndButtonsAreIgnoredWhileARequestIsPending)
{
    enterMode(2);
    core->setModeStandard(4);
    sent();
    pose(true, 1000, 5, 1);
    probe.onProbeOk();
    Read r;
    EXPECT_EQ(0, core->getLastPositionKnown(r.m));
    EXPECT_TRUE(core->trigPoses().empty());
    EXPECT_EQ(0, core->getButtonState());
}

TEST_F(Synch, Mode2HandsATriggeredPoseOutTwice)
{
    enterMode(2);
    pose(true, 1000, 10, 0);  // not triggered: not kept
    EXPECT_TRUE(core->trigPoses().empty());
    pose(true, 1040, 20, 1);
    EXPECT_EQ(2, core->getButtonState());
    Read first;
    EXPECT_EQ(1, core->getNextMatrix(first.m));
    EXPECT_EQ(20, first.m[0]);
    EXPECT_EQ(35, first.m[15]);
    EXPECT_EQ(0, core->getButtonState());  // handed out once already
    Read second;
    EXPECT_EQ(1, core->getNextMatrix(second.m));
    EXPECT_EQ(20, second.m[0]);
    EXPECT_TRUE(core->trigPoses().empty());
    Read none;
    EXPECT_EQ(2, core->getNextMatrix(none.m));  // nothing waiting
    EXPECT_EQ(-1, none.m[0]);
    EXPECT_EQ(0, core->getButtonState());
}

TEST_F(Synch, Mode2KeepsANotMeasuredTriggeredPose)
{
    enterMode(2);
    pose(false, 1000, 30, 1);
    ASSERT_EQ(1u, core->trigPoses().size());
    EXPECT_FALSE(core->trigPoses().begin()->second.ok);
    EXPECT_EQ(0, core->getButtonState());  // only measured poses are announced
    Read r;
    EXPECT_EQ(2, core->getNextMatrix(r.m));
    EXPECT_EQ(2, core->getNextMatrix(r.m));
    EXPECT_TRUE(core->trigPoses().empty());
    EXPECT_EQ(0, core->getLastPositionKnown(r.m));  // not a valid pose
}

TEST_F(Synch, LastPositionIsReadOnce)
{
    enterMode(2);
    pose(true, 1000, 40, 0);
    pose(false, 1040, 50, 0);  // not valid: the last valid one stays
    Read r;
    EXPECT_EQ(1, core->getLastPositionKnown(r.m));
    EXPECT_EQ(40, r.m[0]);
    Read again;
    EXPECT_EQ(0, core->getLastPositionKnown(again.m));
    EXPECT_EQ(-1, again.m[0]);
}

TEST_F(Synch, Mode2ButtonsAreHeld1100ms)
{
    const struct {
        const char* name;
        bool validate, longPress;
        int first, held;
    } cases[] = {
        {"validate", true, false, 1, 1},
        {"long validate", true, true, 1, 1},
        {"cancel", false, false, 6, 2},
        {"long cancel", false, true, 6, 2},
    };
    enterMode(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.validate)
            c.longPress ? probe.onProbeOkLong() : probe.onProbeOk();
        else
            c.longPress ? probe.onProbeCancelLong() : probe.onProbeCancel();
        EXPECT_EQ(c.first, core->getButtonState());
        // A button read leaves the next getNextMatrix without a pose.
        Read r;
        EXPECT_EQ(1, core->getNextMatrix(r.m));
        EXPECT_EQ(-1, r.m[0]);
        clock.advance(600);
        EXPECT_EQ(c.held, core->getButtonState());
        clock.advance(500);  // 1100 ms exactly still holds
        EXPECT_EQ(c.held, core->getButtonState());
        clock.advance(1);
        EXPECT_EQ(0, core->getButtonState());
        EXPECT_EQ(0, core->getButtonState());
        const auto flags = core->buttonFlags();
        EXPECT_FALSE(flags.validateP || flags.validateL || flags.cancelP || flags.cancelL);
    }
}

TEST_F(Synch, Mode2ReportsAValidateHeldBeforeACancel)
{
    enterMode(2);
    probe.onProbeCancel();
    probe.onProbeOk();
    EXPECT_EQ(1, core->getButtonState());
    clock.advance(1101);
    EXPECT_EQ(0, core->getButtonState());  // the validate hold ends
    EXPECT_EQ(6, core->getButtonState());
    clock.advance(1100);
    EXPECT_EQ(2, core->getButtonState());
    clock.advance(1);
    EXPECT_EQ(0, core->getButtonState());
}

TEST_F(Synch, Mode3ReportsPositionShots)
{
    enterMode(3);
    pose(true, 1000, 1, 1);
    EXPECT_EQ(2, core->getButtonState());
    EXPECT_EQ(0, core->getButtonState());
    pose(true, 1040, 2, 1);
    pose(true, 1080, 3, 0);  // a later untriggered pose ends the shot
    EXPECT_EQ(0, core->getButtonState());
    EXPECT_TRUE(core->trigPoses().empty());
    probe.onProbeOk();
    probe.onProbeCancel();
    EXPECT_EQ(0, core->getButtonState());
    const auto flags = core->buttonFlags();
    EXPECT_FALSE(flags.validateP);
    EXPECT_FALSE(flags.cancelP);
}

TEST_F(Synch, Modes4And5ReportAValidateOnce)
{
    for (int mode : {4, 5}) {
        SCOPED_TRACE(mode);
        enterMode(mode);
        probe.onProbeOk();
        probe.onProbeCancel();  // cancel counts in mode 2 only
        EXPECT_EQ(1, core->getButtonState());
        EXPECT_EQ(0, core->getButtonState());
        EXPECT_FALSE(core->buttonFlags().cancelP);
    }
}

TEST_F(Synch, Mode4FillsMissingPosesWithPlaceholders)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double previous, next;
        int fakes;
    } cases[] = {
        {1000, 1200, 2},
        {1000, 1100, 0},     // one period and a half rounds down
        {1000, 1101, 1},
        {127950, 150, 2},    // the pose clock wrapped
        {1000, 1e12, 0},     // beyond one turn of the pose clock
        {1000, nan, 0},
    };
    core->setModeAsynch(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        freshMode4();
        testsupport::LogCapture log("MeasureLink");
        pose(true, c.previous, 1, 0);
        pose(true, c.next, 2, 0);
        EXPECT_TRUE(log.has(30000, "notifyArmPosition adds " + std::to_string(c.fakes) + " fakes "))
            << log.messages(30000).size();
        const auto poses = core->trigPoses();
        ASSERT_EQ(static_cast<std::size_t>(c.fakes) + 2, poses.size());
        int number = 1;
        for (const auto& p : poses) {
            EXPECT_EQ(number, p.first);
            const bool fake = number != 1 && number != c.fakes + 2;
            EXPECT_EQ(!fake, p.second.ok);
            if (fake) {
                EXPECT_EQ(-c.next, p.second.time);
                for (double v : p.second.matrix) EXPECT_EQ(0, v);
            }
            ++number;
        }
        EXPECT_EQ(2, poses.rbegin()->second.matrix[0]);
        // Placeholders read as not measured.
        Read r;
        EXPECT_EQ(1, core->getNextMatrix(r.m));
        if (c.fakes > 0) {
            EXPECT_EQ(2, core->getNextMatrix(r.m));
        }
    }
}

TEST_F(Synch, Mode4WithoutFillingKeepsEveryPoseAndNothingElse)
{
    enterMode(4);
    pose(true, 1000, 1, 0);
    pose(false, 1500, 2, 0);
    const auto poses = core->trigPoses();
    ASSERT_EQ(2u, poses.size());
    EXPECT_FALSE(poses.at(2).ok);
    Read r;
    EXPECT_EQ(1, core->getNextMatrix(r.m));
    EXPECT_EQ(1, r.m[0]);
    EXPECT_EQ(2, core->getNextMatrix(r.m));
    EXPECT_EQ(0, core->getNextMatrix(r.m));  // nothing waiting outside mode 2
}

TEST_F(Synch, FrequenciesOutOfRangeKeepThePeriod)
{
    core->setModeAsynch(true);
    core->setFreqAsynch(10);  // 100 ms
    testsupport::LogCapture log("MeasureLink");
    core->setFreqAsynch(-5);
    core->setFreqAsynch(5000);
    EXPECT_EQ(2u, log.messages(30000).size());
    enterMode(4);
    pose(true, 1000, 1, 0);
    pose(true, 1300, 2, 0);
    EXPECT_EQ(4u, core->trigPoses().size());  // two placeholders at 100 ms

    // 0 Hz: an infinite period, never filled.
    core->setFreqAsynch(0);
    freshMode4();
    pose(true, 1000, 1, 0);
    pose(true, 60000, 2, 0);
    EXPECT_EQ(2u, core->trigPoses().size());
}
