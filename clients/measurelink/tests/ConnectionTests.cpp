#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "clients/measurelink/tests/MetroTestSupport.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Faults.h"
#include "platform/win/LastError.h"

using namespace metrotest;
using testsupport::RawSocket;
using testsupport::PacketValue;

namespace {

using Connection = MetroFixture;

}  // namespace

TEST_F(Connection, IdentifiesThenWaitsForTheTipListAndReportsOnceOnItsThread)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    ASSERT_TRUE(core->setInterfaceMode(2));
    core->setCbkConnection(&onConnection);
    core->setCbkStyliiDB(&onStylii);
    core->setMetrologyId("Host-A");
    core->connect(true);
    peer.identify("Host-A");
    EXPECT_EQ(1, core->getConnectStatus());
    EXPECT_EQ(0u, hostCalls().size());

    peer.sendTips();
    ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 2; }));
    EXPECT_EQ(8, core->getConnectStatus());
    EXPECT_EQ((std::vector<std::string>{"connection true", "stylii 2 T1/3.000000 T2/6.000000"}),
              hostCalls().all());
    for (const auto& t : hostCalls().threads) EXPECT_NE(std::this_thread::get_id(), t);

    // A second tip list reports the list again, not the connection.
    peer.sendTips();
    ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 3; }));
    EXPECT_EQ(1u, hostCalls().count("connection true"));
    EXPECT_EQ(8, core->getConnectStatus());
}

TEST_F(Connection, RefusalsGiveTheirStatesAndStillAskTheStatuses)
{
    const struct {
        int code, state;
    } cases[] = {{1, 4}, {3, 6}, {2, 7}, {9, 7}};
    for (const auto& c : cases) {
        ScriptedPeer peer;
        auto core = coreFor(peer.port());
        core->setInterfaceMode(1);
        core->setMetrologyId("Host-B");
        core->connect(true);
        peer.identify("Host-B", false, c.code);
        EXPECT_TRUE(waitFor([&] { return core->getConnectStatus() == c.state; })) << c.code;
    }
}

// A host without a name (a null one is the empty name) identifies as any
// host does: the server serves only identified connections, so the status
// and tip requests follow the answer.
TEST_F(Connection, WithoutANameIdentifiesAsAnyHost)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    ASSERT_TRUE(core->setInterfaceMode(2));
    core->setCbkConnection(&onConnection);
    core->setCbkStyliiDB(&onStylii);
    core->setMetrologyId(nullptr);
    core->connect(true);
    peer.identify("");
    EXPECT_EQ(1, core->getConnectStatus());
    peer.sendTips();
    ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{"connection true", "stylii 2 T1/3.000000 T2/6.000000"}),
              hostCalls().all());
}

// An asynchronous host is told of every failed identification, refused or
// never answered (the clock moved past its deadline), by the callback
// false; the connection ends, and a close then an opening work again.
TEST_F(Connection, AFailedIdentificationTellsTheHostAndCloseThenOpenWorks)
{
    struct Case {
        bool answered;
        int state;
    };
    for (const Case& c : {Case{true, 7}, Case{false, 3}}) {
        timekeep::ManualClock clock(1000.0);
        hostCalls().clear();
        ScriptedPeer peer;
        auto core = coreFor(peer.port());
        ASSERT_TRUE(core->setInterfaceMode(2));
        core->setCbkConnection(&onConnection);
        core->setMetrologyId("Host-F");
        core->connect(true);
        if (c.answered) {
            peer.identify("Host-F", false, 2);
        } else {
            ASSERT_TRUE(peer.accept());
            EXPECT_EQ(8, peer.next().id);
            // The deadline was set before the identification went out.
            auto& process = timekeep::Clock::instance();
            process.awaitEvent(process.now() +
                               timekeep::fromMs(MetroOmbrelClient::IDENTIFY_TIMEOUT_MS));
            clock.advance(MetroOmbrelClient::IDENTIFY_TIMEOUT_MS);
        }
        ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 1; })) << c.answered;
        EXPECT_EQ((std::vector<std::string>{"connection false"}), hostCalls().all());
        EXPECT_EQ(c.state, core->getConnectStatus());
        EXPECT_TRUE(peer.conn.waitClosed()) << c.answered;

        core->connect(false);
        EXPECT_TRUE(waitFor([&] { return core->getConnectStatus() == 0; }));
        core->connect(true);
        peer.identify("Host-F");
        peer.sendTips();
        ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 2; })) << c.answered;
        EXPECT_EQ("connection true", hostCalls().all().back());
        EXPECT_EQ(1u, hostCalls().count("connection false")) << "told once";
        core.reset();
    }
}

// The end of a refused identification's connection, which the server closes
// after its answer, is never taken for the end of an opening right after it.
TEST_F(Connection, TheEndOfARefusedConnectionIsNotTheNextOpeningsEnd)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    ASSERT_TRUE(core->setInterfaceMode(2));
    core->setCbkConnection(&onConnection);
    core->setMetrologyId("Host-R");
    core->connect(true);
    peer.identify("Host-R", false, 3);
    ASSERT_TRUE(waitFor([&] { return hostCalls().count("connection false") == 1; }));
    peer.conn.close();
    core->connect(true);  // most often before the client thread saw the end
    peer.identify("Host-R");
    peer.sendTips();
    ASSERT_TRUE(waitFor([&] { return hostCalls().count("connection true") == 1; }));
    EXPECT_EQ(1u, hostCalls().count("connection false")) << "told once";
    EXPECT_EQ(8, core->getConnectStatus());
}

// An opening that comes while the close is still under way waits for it,
// whichever comes first on the wire.
TEST_F(Connection, AnOpeningRightAfterACloseIsNeverDropped)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    ASSERT_TRUE(core->setInterfaceMode(2));
    core->setCbkConnection(&onConnection);
    core->setMetrologyId("Host-G");
    for (int round = 1; round <= 4; ++round) {
        core->connect(true);
        peer.identify("Host-G");
        peer.sendTips();
        ASSERT_TRUE(waitFor([&] {
            return hostCalls().count("connection true") == std::size_t(round);
        })) << round;
        core->connect(false);
        // Stopping, or already stopped when the client thread was quick.
        const int status = core->getConnectStatus();
        EXPECT_TRUE(status == 2 || status == 0) << status;
        EXPECT_TRUE(peer.conn.waitClosed());
    }
    // Opened before the end of the last close.
    core->connect(true);
    peer.identify("Host-G");
    peer.sendTips();
    EXPECT_TRUE(waitFor([&] { return hostCalls().count("connection true") == 5; }));
    EXPECT_EQ(8, core->getConnectStatus());
}

TEST_F(Connection, NoListenerGivesDisconnectedAndTheCallbackFalse)
{
    auto core = coreFor(RawSocket::unusedPort());
    core->setInterfaceMode(2);
    core->setCbkConnection(&onConnection);
    core->connect(true);
    ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 1; }));
    EXPECT_EQ(3, core->getConnectStatus());
    EXPECT_EQ((std::vector<std::string>{"connection false"}), hostCalls().all());
    EXPECT_NE(std::this_thread::get_id(), hostCalls().threads[0]);
}

TEST_F(Connection, APeerThatClosesGivesDisconnected)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    core->setInterfaceMode(1);
    core->setMetrologyId("Host-C");
    core->connect(true);
    peer.identify("Host-C");
    peer.sendTips();
    ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 8; }));
    core->setActiveStylus("T1", 3.0);
    peer.conn.close();
    ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 3; }));
    EXPECT_EQ("", core->activeStylus());
    EXPECT_EQ(0, core->getActionStatus());
}

TEST_F(Connection, AnUnansweredIdentificationStaysConnecting)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    core->setInterfaceMode(1);
    core->setMetrologyId("Host-E");
    core->connect(true);
    ASSERT_TRUE(peer.accept());
    EXPECT_EQ(8, peer.next().id);
    EXPECT_EQ(1, core->getConnectStatus());
    core->connect(true);  // still connecting: nothing to do
    EXPECT_EQ(1, core->getConnectStatus());
    peer.conn.close();
    ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 3; }));
}

TEST_F(Connection, DisconnectStopsThenIdlesAndForgetsTheStyluses)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    core->setInterfaceMode(2);
    core->setCbkConnection(&onConnection);
    core->setMetrologyId("Host-D");
    core->connect(true);
    peer.identify("Host-D");
    peer.sendTips();
    ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 8 && hostCalls().size() >= 1; }));
    core->setActiveStylus("T1", 3.0);
    core->setRequiredStylus("T2");

    // The client thread is held, so the end of the connection waits behind it.
    ClientThreadGate& gate = ClientThreadGate::get();
    gate.arm();
    core->setCbkCancel(&ClientThreadGate::hold);
    win::PostMessage(core->getWindow(), MetroOmbrelClient::callbackMessage(), 3, 0);
    ASSERT_TRUE(gate.waitEntered());
    core->connect(false);
    EXPECT_EQ(2, core->getConnectStatus());
    gate.release();
    ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 0; }));
    EXPECT_EQ(1, core->getActionStatus());
    EXPECT_EQ("", core->activeStylus());
    EXPECT_EQ("", core->requiredStylus());
    ASSERT_TRUE(waitFor([&] { return hostCalls().size() >= 2; }));
    EXPECT_EQ((std::vector<std::string>{"connection true", "connection false"}), hostCalls().all());
    EXPECT_TRUE(peer.conn.waitClosed());
}

TEST_F(Connection, InconsistentRequestsLogAndForceTheState)
{
    ScriptedPeer peer;
    auto core = coreFor(peer.port());
    core->setInterfaceMode(1);
    testsupport::LogCapture log("MeasureLink");
    core->connect(false);
    EXPECT_TRUE(log.has(40000, "Connect() inconsistency : put it 0 while 0"));
    EXPECT_EQ(0, core->getConnectStatus());

    core->connect(true);
    peer.identify("");
    peer.sendTips();
    ASSERT_TRUE(waitFor([&] { return core->getConnectStatus() == 8; }));
    core->connect(true);
    EXPECT_TRUE(log.has(40000, "Connect() inconsistency : put it 1 while 1"));
    EXPECT_EQ(8, core->getConnectStatus());
}

TEST_F(Connection, ConnectEndsWhenTheClientThreadMadeNoTcpClient)
{
    // The TCP client's window class fails on the client thread: the thread
    // ends, and connect gives up after its bounded wait.
    win::injectFailure(win::WinCall::GetClassInfo, win::ERROR_ACCESS_DENIED);
    auto core = coreFor(RawSocket::unusedPort());
    core->setInterfaceMode(2);
    testsupport::LogCapture log("MeasureLink");
    core->connect(true);
    win::clearInjectedFailures();
    EXPECT_TRUE(log.has(40000, "connect: no TCP client after 5000 ms"));
    EXPECT_EQ(3, core->getConnectStatus());
    EXPECT_EQ(nullptr, core->getWindow());
}
