// The synchronous C API of the loaded library against a scripted peer, on
// the manual clock: each case runs in a process of its own.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "clients/measurelink/tests/ApiTestSupport.h"
#include "clients/measurelink/tests/MetroTestSupport.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "testing/OadiTestSupport.h"

using namespace metrotest;
using testsupport::LogCapture;
using testsupport::PacketValue;
using testsupport::makePacket;

namespace {

std::atomic<int> g_measures{0};
void countMeasure(double*, double*, int) { ++g_measures; }

// The library loaded on settings that point at a scripted peer (or at
// nothing), the clock manual from before the load.
struct LoadedSync : MetroFixture {
    timekeep::ManualClock clock{1000.0};
    ScriptedPeer peer;
    std::unique_ptr<MeasureLinkApi> api;
    std::unique_ptr<LogCapture> log;

    void load(bool listening = true)
    {
        writeDataPath(data);
        writeConfig("127.0.0.1", listening ? peer.port() : testsupport::RawSocket::unusedPort());
        // Every record of the library's logger, whatever the load sets.
        testsupport::writeFile(data + "/log/_level.log", "TRACE\n");
        log = std::make_unique<LogCapture>("MeasureLink");
        api = std::make_unique<MeasureLinkApi>(MEASURELINK_LIBRARY);
        ASSERT_NE(api->handle, nullptr) << ::dlerror();
    }
    void SetUp() override
    {
        if (!inApiChild()) GTEST_SKIP() << "run by MeasureLinkSyncApi in a process of its own";
        MetroFixture::SetUp();
    }
    void TearDown() override
    {
        log.reset();
        if (inApiChild()) MetroFixture::TearDown();
    }
    // Waits (real time) until the library logged a line starting so.
    bool logged(const std::string& start)
    {
        return log->waitUntil([&](const std::vector<LogCapture::Event>& events) {
            for (const auto& e : events)
                if (e.second.rfind(start, 0) == 0) return true;
            return false;
        });
    }
    // Identified: the tip list came, so getPositionS no longer says 2.
    void openIdentified()
    {
        auto call = startCall([&] { return api->openOmbrelConnectionS("Host"); });
        peer.identify("Host");
        peer.sendTips();
        double pose[16];
        int buttons = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (api->getPositionS(pose, &buttons) == 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_EQ(1, driveClock(call, 100, clock));
    }
    void sendPose(double tag)
    {
        oadi::StPacket pose(46);
        pose.addArg(true);
        pose.addArg(1000.0 + tag, 3);
        for (int i = 0; i < 16; ++i) pose.addArg(tag + i, 3);
        pose.addArg(1);
        peer.send(pose);
    }
    // Polls (real time) until a new pose is read; its first value.
    double nextPose()
    {
        double pose[16] = {};
        int buttons = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline)
            if (api->getPositionS(pose, &buttons) == 1) return pose[0];
        return -1;
    }
    bool peerHearsNothing() { return peer.conn.receive(1, std::chrono::milliseconds(200)).empty(); }
};

struct Refusal {
    int code;
    int result;
};
const Refusal kRefusals[] = {{1, 2}, {3, 2}, {2, 5}};

}  // namespace

// ---- each case in a child process (this program again)

TEST(MeasureLinkSyncApi, EveryCaseInAProcessOfItsOwn)
{
    for (const char* name : {"OpenPollActionsAndClose", "StylusCalibrationWaitsTwice",
                             "StylusCalibrationEndsOnTheServersAnswer",
                             "SilenceTimesOutAndLeavesTheConnectionOpen", "NoListener",
                             "NotConnected"}) {
        std::string out;
        EXPECT_EQ(0, runApiChild(std::string("MeasureLinkSyncChild.") + name, out))
            << name << "\n" << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << name << "\n" << out;
    }
    for (const auto& r : kRefusals) {
        std::string out;
        const int code = testsupport::runThisProgram(
            "MeasureLinkSyncChild.RefusalClosesAndTheNextOpeningWorks", kApiChild, out,
            std::chrono::seconds(120), {{"REFUSAL_CODE", std::to_string(r.code)}});
        EXPECT_EQ(0, code) << r.code << "\n" << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    }
}

using MeasureLinkSyncChild = LoadedSync;

TEST_F(MeasureLinkSyncChild, OpenPollActionsAndClose)
{
    load();
    openIdentified();

    // Registration after the synchronous opening: never called.
    api->setMeasureCB(&countMeasure);
    oadi::StPacket measure(oisa::kMeasuredPointMsgId);
    const double p[3] = {1, 2, 3}, d[3] = {0, 0, 1};
    oisa::encodeMeasuredPoint(measure, p, d, static_cast<OAData::ProbeMode>(1));
    peer.send(measure);
    sendPose(10);
    EXPECT_EQ(10, nextPose());
    double pose[16];
    int buttons = -5;
    EXPECT_EQ(4, api->getPositionS(pose, &buttons));
    EXPECT_EQ(0, g_measures.load());

    // Null outputs: 2, nothing written.
    sendPose(20);
    buttons = -5;
    EXPECT_EQ(2, api->getPositionS(nullptr, &buttons));
    EXPECT_EQ(-5, buttons);
    EXPECT_EQ(2, api->getPositionS(pose, nullptr));
    EXPECT_EQ(2, api->getNextPositionS(nullptr, &buttons));
    EXPECT_EQ(-5, buttons);
    EXPECT_EQ(20, nextPose());

    // An unknown action asks for nothing.
    EXPECT_EQ(2, driveClock([&] { return api->setActionS(9, 0); }, 5, clock));
    EXPECT_TRUE(peerHearsNothing());

    // Fixed-rate filling, mode 4.
    auto action = startCall([&] { return api->setActionS(5, 1); });
    EXPECT_EQ((PacketValue{3, {"4"}}), peer.next());
    peer.send(makePacket(9, {"7", "0"}));
    peer.send(makePacket(12, {"4"}));
    peer.send(makePacket(47, {}));
    ASSERT_TRUE(logged("validateRequire"));
    EXPECT_EQ(1, driveClock(action, 5, clock));
    EXPECT_TRUE(log->contains("setModeAsynch 1"));
    EXPECT_EQ(5, api->getCurrentAction());
    // A tip-position calibration.
    peer.send(makePacket(11, {"2", "0"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (api->getCurrentAction() != 7 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(7, api->getCurrentAction());

    // detectObject: bad counts dropped with an ERROR record; null texts empty.
    const double values[2] = {1.5, 2.5};
    api->detectObject("Obj", -1, values, 1, 2, 0, 1);
    api->detectObject("Obj", 2, nullptr, 1, 2, 0, 1);
    int dropped = 0;
    for (const auto& m : log->messages(log4cplus::ERROR_LOG_LEVEL))
        dropped += m.rfind("detectObject: ", 0) == 0;
    EXPECT_EQ(2, dropped);
    EXPECT_TRUE(log->contains("detectObject: -1 values"));
    api->detectObject(nullptr, 0, nullptr, 0, 0, 0, 0);
    const PacketValue unnamed = peer.next();
    ASSERT_FALSE(unnamed.args.empty());
    EXPECT_EQ("", unnamed.args[0]) << "the dropped requests sent nothing";

    // Closing: the peer sees the end, then the library idles.
    auto close = startCall([&] { return api->closeOmbrelConnectionS(); });
    EXPECT_TRUE(peer.conn.waitClosed());
    ASSERT_TRUE(logged("onConnection 0"));
    EXPECT_EQ(1, driveClock(close, 5, clock));
}

TEST_F(MeasureLinkSyncChild, StylusCalibrationWaitsTwice)
{
    load();
    openIdentified();
    const double start = clock.nowMs();
    auto calib = startCall([&] { return api->setStylusCalib("T1", 3.0, 1, 1.0, 2.0, 3.0); });
    EXPECT_EQ((PacketValue{62, {"T1"}}), peer.next());
    // The server never activates it: 59 all the same after the first wait.
    EXPECT_EQ(0, driveClock(calib, 5, clock));
    const PacketValue sent = peer.next();
    EXPECT_EQ(59, sent.id);
    ASSERT_FALSE(sent.args.empty());
    EXPECT_EQ("T1", sent.args[0]);
    EXPECT_TRUE(log->contains("setStylusCalib:1 timd out 40"));
    EXPECT_TRUE(log->contains("setStylusCalib:2 timd out 40"));
    EXPECT_GT(clock.nowMs() - start, 8000);
    EXPECT_LT(clock.nowMs() - start, 8100);
}

// The tip activated, then the calibration answered: 1 on the tip's own
// report, 0 at once on a report of no tip (the server's refusal).
TEST_F(MeasureLinkSyncChild, StylusCalibrationEndsOnTheServersAnswer)
{
    load();
    openIdentified();
    auto& c = timekeep::Clock::instance();
    auto reports = [&](int n) {
        return log->waitUntil([&](const std::vector<LogCapture::Event>& events) {
            int seen = 0;
            for (const auto& e : events) seen += e.second.rfind("notifyStylusActivated ", 0) == 0;
            return seen >= n;
        });
    };
    struct Case {
        const char* answer;
        int result;
    };
    int sent = 0;
    for (const Case& k : {Case{"T1", 1}, Case{"", 0}}) {
        SCOPED_TRACE(k.answer);
        auto calib = startCall([&] { return api->setStylusCalib("T1", 3.0, 1, 1.0, 2.0, 3.0); });
        EXPECT_EQ((PacketValue{62, {"T1"}}), peer.next());
        peer.send(makePacket(56, {"T1", "3.00000", "false", "true"}));
        ASSERT_TRUE(reports(++sent));
        // The first wait ends at its next look.
        ASSERT_TRUE(c.awaitWaitFor(c.now() + timekeep::fromMs(5), std::chrono::seconds(10)));
        clock.advance(5);
        EXPECT_EQ(59, peer.next().id);
        peer.send(makePacket(56, {k.answer, "3.00000", "true", "true"}));
        ASSERT_TRUE(reports(++sent));
        const double answered = clock.nowMs();
        EXPECT_EQ(k.result, driveClock(calib, 5, clock));
        EXPECT_LE(clock.nowMs() - answered, 10);
    }
    EXPECT_FALSE(log->contains("timd out"));
}

// An identification never answered: 0 after the wait, the attempt left
// open; a close ends it and a new opening works.
TEST_F(MeasureLinkSyncChild, SilenceTimesOutAndLeavesTheConnectionOpen)
{
    load();
    const double start = clock.nowMs();
    auto call = startCall([&] { return api->openOmbrelConnectionS("Host"); });
    ASSERT_TRUE(peer.accept());
    EXPECT_EQ((PacketValue{8, {"Host", "1.1.0"}}), peer.next());
    EXPECT_EQ(0, driveClock(call, 100, clock));
    EXPECT_GT(clock.nowMs() - start, 4000);
    EXPECT_LE(clock.nowMs() - start, 4100);
    EXPECT_TRUE(log->contains("openOmbrelConnectionS timd out 4100"));
    EXPECT_TRUE(peerHearsNothing());
    EXPECT_TRUE(peer.conn.valid()) << "the connection stays open";

    auto close = startCall([&] { return api->closeOmbrelConnectionS(); });
    EXPECT_TRUE(peer.conn.waitClosed());
    ASSERT_TRUE(logged("onDisconnected"));
    EXPECT_EQ(1, driveClock(close, 5, clock));
    openIdentified();
}

TEST_F(MeasureLinkSyncChild, NoListener)
{
    load(false);
    auto call = startCall([&] { return api->openOmbrelConnectionS("Host"); });
    // The clock moves once the refusal is handled: else a loaded machine could
    // let the open's 4 s pass before the client thread gets to it.
    ASSERT_TRUE(logged("  connection failed: state 3"));
    EXPECT_EQ(6, driveClock(call, 100, clock));
}

TEST_F(MeasureLinkSyncChild, NotConnected)
{
    load();
    double pose[16] = {};
    int buttons = 77;
    EXPECT_EQ(2, api->getNextPositionS(pose, &buttons));
    EXPECT_EQ(77, buttons);
    EXPECT_EQ(2, api->getPositionS(pose, &buttons));
    EXPECT_EQ(77, buttons);
    EXPECT_EQ(2, api->setStylusCalib(nullptr, 1.0, 0, 0, 0, 0));
}

// A refusal: its code, the connection closed before the call returns; a
// close then reports it closed and a new opening works.
TEST_F(MeasureLinkSyncChild, RefusalClosesAndTheNextOpeningWorks)
{
    const char* code = std::getenv("REFUSAL_CODE");
    ASSERT_NE(code, nullptr);
    const Refusal* refusal = nullptr;
    for (const auto& r : kRefusals)
        if (r.code == std::atoi(code)) refusal = &r;
    ASSERT_NE(refusal, nullptr);
    load();
    auto call = startCall([&] { return api->openOmbrelConnectionS("Host"); });
    ASSERT_TRUE(peer.accept());
    EXPECT_EQ((PacketValue{8, {"Host", "1.1.0"}}), peer.next());
    peer.answerIdentify(false, refusal->code);
    // Logged once the refused state is set (the code's own record comes
    // before it): the clock runs only once the call can see it.
    ASSERT_TRUE(logged("identification refused: the connection ends"));
    EXPECT_EQ(refusal->result, driveClock(call, {100, 5}, clock));
    EXPECT_TRUE(log->has(log4cplus::INFO_LOG_LEVEL, "closeOmbrelConnectionS"));
    EXPECT_TRUE(peer.conn.waitClosed());
    ASSERT_TRUE(logged("onDisconnected"));
    // The end was handled: closed at the first look, however late it came.
    EXPECT_EQ(1, driveClock([&] { return api->closeOmbrelConnectionS(); }, 5, clock));
    openIdentified();
}
