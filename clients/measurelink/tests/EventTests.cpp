#include <gtest/gtest.h>

#include "clients/measurelink/core/OAToMetroUCB.h"
#include "clients/measurelink/core/ProbeToMetroUCB.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "testing/TestSupport.h"

using namespace metrotest;
using testsupport::PacketValue;

namespace {

oadi::StPacket packetOf(int id, std::initializer_list<std::string> args)
{
    return testsupport::makePacket(id, args);
}

// The server's events on the wire reach the host's callbacks, called on the
// client thread as the handlers run.
struct Events : ConnectedFixture {
    void SetUp() override
    {
        ConnectedFixture::SetUp();
        connectIn(2);
        core->setCbkStatus(&onStatus);
        core->setCbkStylusInfo(&onStylusInfo);
        core->setCbkValidate(&onValidate);
        core->setCbkLValidate(&onLValidate);
        core->setCbkCancel(&onCancel);
        core->setCbkMeasure(&onMeasure);
        core->setCbkPose(&onPose);
        core->setCbkDetectSet(&onDetectSet);
        core->setCbkFrameRate(&onFrameRateValue);
        core->setCbkWCS(&onWCS);
        hostCalls().clear();
    }
    // The calls once `n` have come.
    std::vector<std::string> calls(std::size_t n)
    {
        EXPECT_TRUE(waitFor([&] { return hostCalls().size() >= n; })) << hostCalls().size();
        auto all = hostCalls().all();
        hostCalls().clear();
        return all;
    }
};

// A polling host's request of `mode`, confirmed by the peer as a server
// does: the measure action accepted, the mode set, the detection acknowledged.
void confirmMode(ConnectedFixture& f, int mode)
{
    const std::string m = std::to_string(mode);
    f.core->setModeStandard(static_cast<unsigned>(mode));
    EXPECT_EQ((PacketValue{3, {m}}), f.sent());
    f.peer.send(packetOf(9, {"7", "0"}));
    f.peer.send(packetOf(12, {m}));
    f.peer.send(packetOf(47, {}));
    ASSERT_TRUE(waitFor([&] { return f.core->getActionStatus() == 3; }));
}

}  // namespace

TEST_F(Events, EachStatusReachesItsField)
{
    // Distinct values, so that two statuses swapped give other flags.
    peer.send(packetOf(23, {"13"}));
    peer.send(packetOf(25, {"16"}));
    peer.send(packetOf(24, {"2"}));
    peer.send(packetOf(27, {"0", "5"}));
    peer.send(packetOf(26, {"2"}));
    EXPECT_EQ((std::vector<std::string>{"status 00000", "status 00000", "status 00101",
                                        "status 00101", "status 10101"}),
              calls(5));
}

TEST_F(Events, ATipActivationReportsTheStylusAndTheTipStatus)
{
    core->setStatuses(13, 17, 1, 1, 2);
    // An empty name: tip status 0, the status sent twice, before and after.
    peer.send(packetOf(56, {"", "0.00000", "false", "false"}));
    EXPECT_EQ((std::vector<std::string>{"stylus  0.000000", "status 11101", "status 01101"}),
              calls(3));
    peer.send(packetOf(56, {"T1", "3.00000", "true", "true"}));
    EXPECT_EQ((std::vector<std::string>{"stylus T1 3.000000", "status 01101", "status 11101"}),
              calls(3));
    peer.send(packetOf(56, {"T2", "6.00000", "false", "true"}));
    EXPECT_EQ((std::vector<std::string>{"stylus T2 6.000000", "status 11101", "status 01101"}),
              calls(3));
}

TEST_F(MetroFixture, ButtonsReachTheHostInEveryModeAndCountWhereTheModeWantsThem)
{
    const struct {
        int mode;
        bool validate, cancel;
    } cases[] = {{3, false, false}, {2, true, true}, {4, true, false}, {5, true, false},
                 {1, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        ScriptedPeer peer;
        auto core = coreFor(peer.port());
        core->setInterfaceMode(2);
        core->setCbkValidate(&onValidate);
        core->setCbkCancel(&onCancel);
        core->setCbkLValidate(&onLValidate);
        core->setMetrologyId("Host");
        core->connect(true);
        peer.identify("Host");
        peer.sendTips();
        ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 8; }));
        peer.send(testsupport::makePacket(12, {std::to_string(c.mode)}));
        peer.send(testsupport::makePacket(69, {}));  // no long-cancel callback: no call
        peer.send(testsupport::makePacket(66, {}));
        peer.send(testsupport::makePacket(68, {}));
        ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 2; }));
        EXPECT_EQ((std::vector<std::string>{"validate", "long validate"}), hostCalls().all());
        hostCalls().clear();
        const auto flags = core->buttonFlags();
        EXPECT_EQ(c.validate, flags.validateP);
        EXPECT_EQ(c.cancel, flags.cancelP);
    }
}

TEST_F(Events, MeasuresPosesAndAnswersReachTheirCallbacks)
{
    oadi::StPacket measure(oisa::kMeasuredPointMsgId);
    const double p[3] = {1, 2, 3}, d[3] = {0, 0.5, 1};
    oisa::encodeMeasuredPoint(measure, p, d, static_cast<OAData::ProbeMode>(1));
    peer.send(measure);

    oadi::StPacket rf(48);
    rf.addArg("RF");
    rf.addArg(2.5, 3);
    for (int i = 0; i < 16; ++i) rf.addArg(static_cast<double>(i), 3);
    rf.addArg(2);
    rf.addArg("4");
    rf.addArg("4294967295");
    rf.addArg(3);
    peer.send(rf);

    peer.send(packetOf(21, {"Obj", "true", "0"}));
    peer.send(packetOf(4, {"20.00000"}));
    EXPECT_EQ((std::vector<std::string>{"measure 1.000000 3.000000 0.500000 1",
                                        "pose RF 2.500000 3.000000 2 buffer 3 4 4294967295",
                                        "detect Obj 1 0", "frame rate 20.000000"}),
              calls(4));
}

TEST_F(Events, TheWorkCoordinateSystemIsReportedWithItsStaticFlag)
{
    core->setWCS("RF1", true);
    EXPECT_EQ((PacketValue{6, {"RF1", "false"}}), sent());
    peer.send(packetOf(10, {"RF1", "false"}));  // not dynamic: the one asked for
    peer.send(packetOf(10, {"RF1", "true"}));
    peer.send(packetOf(10, {"RF2", "false"}));
    EXPECT_EQ((std::vector<std::string>{"wcs RF1 1 1 RF1 1", "wcs RF1 1 0 RF1 0",
                                        "wcs RF1 1 0 RF2 1"}),
              calls(3));
}

TEST_F(Events, HandlersCalledOnAnotherThreadPostTheirChannels)
{
    // Called as a coder would on the host's thread: the callback still runs
    // on the client thread.
    ProbeToMetroUCB().onProbeOk();
    OAToMetroUCB().onFrequencySet(12.5);
    EXPECT_EQ((std::vector<std::string>{"validate", "frame rate 12.500000"}), calls(2));
    for (const auto& t : hostCalls().threads) EXPECT_NE(std::this_thread::get_id(), t);
}

// A polling host served over the wire: the handlers run on the client thread.
TEST_F(ConnectedFixture, APollingHostReadsPosesAndButtonsSentOnTheWire)
{
    connectIn(1);
    ASSERT_NO_FATAL_FAILURE(confirmMode(*this, 2));

    oadi::StPacket pose(46);
    pose.addArg(true);
    pose.addArg(1000.0, 3);
    for (int i = 0; i < 16; ++i) pose.addArg(static_cast<double>(10 + i), 3);
    pose.addArg(1);
    peer.send(pose);
    ASSERT_TRUE(waitFor([&] { return core->getButtonState() == 2; }));
    double m[16] = {};
    EXPECT_EQ(1, core->getNextMatrix(m));
    EXPECT_EQ(10, m[0]);
    EXPECT_EQ(25, m[15]);
    double last[16] = {};
    EXPECT_EQ(1, core->getLastPositionKnown(last));
    EXPECT_EQ(10, last[0]);

    peer.send(packetOf(66, {}));
    ASSERT_TRUE(waitFor([&] { return core->getButtonState() == 1; }));
    // Another action reported by the server: the mode is no longer the one asked for.
    peer.send(packetOf(11, {"4", "0"}));
    ASSERT_TRUE(waitFor([&] {
        int action = 0, mode = 0;
        core->getActionAndMode(&action, &mode);
        return action == 4;
    }));
}

// A probe pose (46) of fewer than 19 arguments is refused before it reaches
// the measuring state: no pose kept, no placeholder, no last pose.
TEST_F(ConnectedFixture, AShortProbePoseLeavesThePollingStateAsItWas)
{
    testsupport::LogCapture log("Oadi");
    connectIn(1);
    core->setModeAsynch(true);
    ASSERT_NO_FATAL_FAILURE(confirmMode(*this, 4));

    // A pose of 19 arguments at `date`, translation x; `keep` of them sent.
    auto pose = [](double date, double x, std::size_t keep) {
        std::vector<std::string> args{"true", std::to_string(date)};
        for (int i = 0; i < 16; ++i) args.push_back(i == 3 ? std::to_string(x) : "0");
        args.push_back("0");
        args.resize(keep);
        oadi::StPacket packet(46);
        for (const std::string& a : args) packet.addArg(a);
        return packet;
    };
    peer.send(pose(1000.0, 1.0, 19));
    ASSERT_TRUE(waitFor([&] { return core->trigPoses().size() == 1; }));
    double m[16] = {};
    ASSERT_EQ(1, core->getLastPositionKnown(m));

    // Each short one would have added placeholders (a gap of 10 periods)
    // and a last pose.
    for (std::size_t keep : {0u, 2u, 18u}) peer.send(pose(1666.7, 2.0, keep));
    peer.send(pose(1066.7, 3.0, 19));
    ASSERT_TRUE(waitFor([&] { return core->trigPoses().size() >= 2; }));
    EXPECT_TRUE(log.waitUntil([](const std::vector<testsupport::LogCapture::Event>& events) {
        int refused = 0;
        for (const auto& e : events) refused += e.second.find("pLArgs->size() >= 19") != std::string::npos;
        return refused == 3;
    }));
    const auto kept = core->trigPoses();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_TRUE(kept.at(1).ok && kept.at(2).ok);
    EXPECT_EQ(kept.at(1).time, 1000.0);
    EXPECT_EQ(kept.at(2).time, 1066.7);
    EXPECT_EQ(kept.at(2).matrix[3], 3.0);
    ASSERT_EQ(1, core->getLastPositionKnown(m));
    EXPECT_EQ(m[3], 3.0);
}
