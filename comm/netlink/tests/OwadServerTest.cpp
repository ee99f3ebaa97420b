#include "comm/netlink/OwadServer.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "comm/netlink/IdPool.h"
#include "comm/netlink/SocketErrorText.h"
#include "platform/timekeep/Clock.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::LogCapture;
using testsupport::LoopbackServer;
using testsupport::makePacket;
using testsupport::PacketValue;
using testsupport::RawSocket;
using testsupport::wireOf;

namespace {

const int kWarn = log4cplus::WARN_LOG_LEVEL;
const int kError = log4cplus::ERROR_LOG_LEVEL;

bool pumpUntilLogged(const LogCapture& log, int level, const std::string& line)
{
    return win::pumpMessagesUntil([&] { return log.has(level, line); });
}

}  // namespace

// Until a connection has identified itself, only message 8 passes; a request
// right behind it is judged once 8 was handled.
TEST(OwadServer, RequestsPassOnlyAfterIdentification)
{
    LoopbackServer s({2, 8});
    LogCapture log("NetLink");
    unsigned int id = 99;
    RawSocket client = s.connect(&id);
    ASSERT_EQ(id, 0u);
    ASSERT_TRUE(client.sendAll("<2,1>\r\n"));
    ASSERT_TRUE(pumpUntilLogged(log, kWarn, "request before identification dropped : 2 from 0"));
    ASSERT_TRUE(client.sendAll("<8,c,1.0.0>\r\n"));
    ASSERT_TRUE(s.awaitPackets(1));
    EXPECT_EQ(s.coder->received()[0].packet, (PacketValue{8, {"c", "1.0.0"}}));
    EXPECT_EQ(s.coder->received()[0].sockId, 0u);
    EXPECT_FALSE(s.server->isIdentified(0));

    s.server->markIdentified(0, "c", "1.0.0");
    ASSERT_TRUE(client.sendAll("<2,1>\r\n"));
    ASSERT_TRUE(s.awaitPackets(2));
    EXPECT_EQ(s.coder->packets()[1], (PacketValue{2, {"1"}}));
    std::string name, version;
    EXPECT_TRUE(s.server->identification(0, name, version));
    EXPECT_EQ(name + " " + version, "c 1.0.0");

    // The identification handler marks the connection; the request sent
    // right behind it in the same write is delivered.
    s.coder->setHandler([&](const oadi::StPacket& p, unsigned int sockId) {
        if (p.getMsgId() == 8) s.server->markIdentified(sockId, "ui", "2");
    });
    unsigned int second = 0;
    RawSocket other = s.connect(&second);
    ASSERT_EQ(second, 1u);
    ASSERT_TRUE(other.sendAll("<8,ui,2>\r\n<2,after>\r\n"));
    ASSERT_TRUE(s.awaitPackets(4));
    EXPECT_EQ(s.coder->received()[3].packet, (PacketValue{2, {"after"}}));
    EXPECT_EQ(s.coder->received()[3].sockId, 1u);

    // The record ends with its connection.
    other.close();
    ASSERT_TRUE(s.awaitDisconnections(1));
    EXPECT_FALSE(s.server->isIdentified(1));
    EXPECT_FALSE(s.server->identification(1, name, version));
    EXPECT_EQ(log.count("request before identification dropped : 2 from 0"), 1);
}

// Each connection cuts its own bytes: halves of two clients' packets,
// interleaved byte by byte, arrive whole with their own sender's id.
TEST(OwadServer, InterleavedClientsKeepTheirOwnPackets)
{
    // A second between the reads: each one's warning is written.
    timekeep::ManualClock clock;
    LoopbackServer s({2});
    LogCapture log("NetLink");
    unsigned int idA = 0, idB = 0;
    RawSocket a = s.connect(&idA);
    RawSocket b = s.connect(&idB);
    s.server->markIdentified(idA, "a", "1");
    s.server->markIdentified(idB, "b", "1");
    const std::string fromA = "<2,from-a>\r\n", fromB = "<2,from-b>\r\n";
    // The two share their first bytes: the count of warnings tells that
    // each read was made.
    const auto warnedTimes = [&](std::size_t n) {
        return win::pumpMessagesUntil([&] { return log.messages(kWarn).size() >= n; });
    };
    for (std::size_t i = 0; i + 1 < fromA.size(); ++i) {
        clock.advance(1000.0);
        ASSERT_TRUE(a.sendAll(fromA.substr(i, 1)));
        ASSERT_TRUE(warnedTimes(2 * i + 1));
        EXPECT_EQ(log.messages(kWarn).back(), "        EndOfPacketNotFound " + fromA.substr(0, i + 1));
        ASSERT_TRUE(b.sendAll(fromB.substr(i, 1)));
        ASSERT_TRUE(warnedTimes(2 * i + 2));
        EXPECT_EQ(log.messages(kWarn).back(), "        EndOfPacketNotFound " + fromB.substr(0, i + 1));
    }
    ASSERT_TRUE(a.sendAll("\n"));
    ASSERT_TRUE(s.awaitPackets(1));
    ASSERT_TRUE(b.sendAll("\n"));
    ASSERT_TRUE(s.awaitPackets(2));
    const auto r = s.coder->received();
    EXPECT_EQ(r[0].packet, (PacketValue{2, {"from-a"}}));
    EXPECT_EQ(r[0].sockId, idA);
    EXPECT_EQ(r[1].packet, (PacketValue{2, {"from-b"}}));
    EXPECT_EQ(r[1].sockId, idB);
    EXPECT_EQ(log.count("        pushing message 2"), 2);
}

// Packets two per read, split over reads, and broken ones of one connection:
// the good ones arrive in order, and another connection is not affected.
TEST(OwadServer, PacketsOfOneConnectionInOrder)
{
    LoopbackServer s({2});
    LogCapture log("NetLink");
    unsigned int id = 0, otherId = 0;
    RawSocket client = s.connect(&id);
    RawSocket other = s.connect(&otherId);
    s.server->markIdentified(id, "c", "1");
    s.server->markIdentified(otherId, "o", "1");
    ASSERT_TRUE(client.sendAll("<2,a>\r\n<2,b>\r\n"));
    ASSERT_TRUE(s.awaitPackets(2));
    ASSERT_TRUE(client.sendAll("<2,sp"));
    ASSERT_TRUE(pumpUntilLogged(log, kWarn, "        EndOfPacketNotFound <2,sp"));
    ASSERT_TRUE(client.sendAll("lit>\r\n"));
    ASSERT_TRUE(s.awaitPackets(3));
    EXPECT_TRUE(log.has(kWarn, "        pushing message 2"));
    ASSERT_TRUE(client.sendAll(std::string("junk<abc>\r\n<2,x<2,c>\r\n\0<0>\r\n", 29)));
    ASSERT_TRUE(other.sendAll("<2,other>\r\n"));
    ASSERT_TRUE(client.sendAll("<2,d>\r\n"));
    ASSERT_TRUE(s.awaitPackets(6));
    std::vector<std::string> mine;
    for (const auto& r : s.coder->received())
        if (r.sockId == id) mine.push_back(r.packet.args.at(0));
    EXPECT_EQ(mine, (std::vector<std::string>{"a", "b", "split", "c", "d"}));
    EXPECT_EQ(s.coder->count(), 6u);
}

// A handler's failure other than Error is caught at the read; the packet
// behind it is still delivered.
TEST(OwadServer, HandlerFailureCostsOnlyItsPacket)
{
    LoopbackServer s({2});
    LogCapture log("NetLink");
    unsigned int id = 0;
    RawSocket client = s.connect(&id);
    s.server->markIdentified(id, "c", "1");
    s.coder->setHandler([](const oadi::StPacket& p, unsigned int) {
        if (p.getListArgs()->front() == "boom") throw std::runtime_error("boom");
    });
    ASSERT_TRUE(client.sendAll("<2,boom>\r\n<2,next>\r\n"));
    ASSERT_TRUE(s.awaitPackets(2));
    EXPECT_EQ(s.coder->packets()[1], (PacketValue{2, {"next"}}));
    EXPECT_TRUE(log.has(kError, "TCPIP Server caught error while reading ! boom"));
}

// Three clients at most; ids are the connection's own for its life and rest
// a minute after it closed.
TEST(OwadServer, ConnectionIdsAndTheLimitOfThree)
{
    timekeep::ManualClock clock(1000.0);
    LoopbackServer s({2});
    LogCapture log("NetLink");
    std::vector<RawSocket> clients;
    for (unsigned int expected = 0; expected < 3; ++expected) {
        unsigned int id = 99;
        clients.push_back(s.connect(&id));
        ASSERT_EQ(id, expected);
        s.server->markIdentified(id, "c", "1");
    }
    RawSocket fourth = RawSocket::connectTo(s.port);
    std::string rest;
    bool closed = false;
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        closed = fourth.waitClosed(std::chrono::milliseconds(0), &rest);
        return closed;
    }));
    EXPECT_EQ(s.server->connected().size(), 3u);

    // Client 0 leaves: what was reserved for it reaches no one, the others
    // keep their ids.
    clients[0].close();
    ASSERT_TRUE(s.awaitDisconnections(1));
    EXPECT_EQ(s.server->disconnected(), std::vector<unsigned int>{0});
    s.server->sendPacket(makePacket(5), 0);
    EXPECT_TRUE(log.has(kError, "could not send packet to unidentified sockId 0"));
    ASSERT_TRUE(clients[2].sendAll("<2,two>\r\n"));
    ASSERT_TRUE(s.awaitPackets(1));
    EXPECT_EQ(s.coder->received()[0].sockId, 2u);
    s.server->sendPacket(makePacket(5, {"to one"}), 1);
    EXPECT_EQ(clients[1].receive(wireOf(makePacket(5, {"to one"})).size()), "<5,to one>\r\n");

    // A newcomer never takes the id of a connection that left a moment ago.
    unsigned int id = 99;
    RawSocket newcomer = s.connect(&id);
    EXPECT_EQ(id, 3u);
    newcomer.close();
    ASSERT_TRUE(s.awaitDisconnections(2));
    clock.advance(60000.0);
    RawSocket later = s.connect(&id);
    EXPECT_EQ(id, 0u);
}

TEST(OwadServer, StopAndStartAcceptsClientsAgain)
{
    LoopbackServer s({2});
    LogCapture log("NetLink");
    std::vector<RawSocket> clients;
    for (int i = 0; i < 3; ++i) clients.push_back(s.connect());
    s.server->stop();
    for (auto& c : clients) EXPECT_TRUE(c.waitClosed());
    clients.clear();
    s.server->sendPacket(makePacket(5), -1);  // nobody: nothing sent, nothing logged
    EXPECT_FALSE(log.contains("could not send"));
    s.server->start(0);
    s.port = s.server->getLocalPort();
    for (int i = 0; i < 3; ++i) {
        unsigned int id = 0;
        clients.push_back(s.connect(&id));
        EXPECT_EQ(s.server->connected().size(), 4u + i);
        s.server->markIdentified(id, "c", "1");
    }
    s.server->sendPacket(makePacket(6, {"all"}), -1);
    for (auto& c : clients) EXPECT_EQ(c.receive(9), "<6,all>\r\n");
}

// Stopping to listen refuses new connections at once and keeps the ones
// there, which still send and receive; a start after the stop listens again.
TEST(OwadServer, StoppedListeningRefusesNewConnectionsAndKeepsTheOthers)
{
    LoopbackServer s({2});
    unsigned int id = 0;
    RawSocket kept = s.connect(&id);
    s.server->markIdentified(id, "c", "1");
    s.server->stopListening();
    EXPECT_EQ(s.server->getLocalPort(), 0);
    EXPECT_FALSE(RawSocket::connectTo(s.port).valid());
    ASSERT_TRUE(kept.sendAll("<2,x>\r\n"));
    EXPECT_TRUE(s.awaitPackets(1));
    s.server->sendPacket(makePacket(6, {"still"}), -1);
    EXPECT_EQ(kept.receive(11), "<6,still>\r\n");
    s.server->stopListening();  // twice: nothing more
    s.server->stop();
    EXPECT_TRUE(kept.waitClosed());
    s.server->start(0);
    s.port = s.server->getLocalPort();
    EXPECT_TRUE(s.connect().valid());
}

TEST(OwadServer, ListeningFailures)
{
    LoopbackServer s({2});
    EXPECT_TRUE(testsupport::raises([&] { s.server->start(s.port); },
                                    "listen() failed :listening socket already exists"));
    ows::OwadServer second;
    second.setListenAddress("127.0.0.1");
    EXPECT_TRUE(testsupport::raises([&] { second.start(s.port); },
                                    "bind() failed : " + ows::socketErrorText(10048)));
    EXPECT_EQ(second.getLocalPort(), 0);
    second.setListenAddress("no-such-host.invalid");
    EXPECT_TRUE(testsupport::raises([&] { second.start(0); }, "bind() failed :  Host not found\n"));
    EXPECT_FALSE(second.sendPacketAndWait(makePacket(1), 0, 2, 10));
    second.setListenAddress("0.0.0.0");
    second.start(0);
    EXPECT_NE(second.getLocalPort(), 0);
}

// A client that stops reading is closed once its backlog passes 4 MiB; the
// other one receives every packet of the broadcast, byte for byte.
TEST(OwadServer, SlowClientIsClosedAndTheOtherGetsEverything)
{
    LoopbackServer s({2});
    LogCapture log("NetLink");
    log4cplus::Logger::getInstance("NetLink").setLogLevel(log4cplus::WARN_LOG_LEVEL);
    unsigned int slowId = 0, fastId = 0;
    RawSocket slow = s.connect(&slowId, 4096);
    RawSocket fast = s.connect(&fastId);
    s.server->markIdentified(slowId, "slow", "1");
    s.server->markIdentified(fastId, "fast", "1");

    std::string expected;
    std::vector<oadi::StPacket> packets;
    for (int i = 0; expected.size() < 10u * 1000 * 1000; ++i) {
        packets.push_back(makePacket(36279, {std::to_string(i), std::string(1000, 'p')}));
        expected += wireOf(packets.back());
    }
    std::atomic<std::size_t> received{0};
    std::string got;
    std::thread reader([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (got.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
            const std::string piece =
                fast.receive(expected.size() - got.size(), std::chrono::milliseconds(200));
            got += piece;
            received = got.size();
        }
    });
    std::size_t sent = 0;
    for (const auto& p : packets) {
        s.server->sendPacket(p, -1);
        sent += wireOf(p).size();
        // Keep the reading client well within its own bound.
        if (sent > received + (2u << 20)) {
            ASSERT_TRUE(win::pumpMessagesUntil([&] { return received + (1u << 20) > sent; }));
        }
    }
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return received == expected.size(); },
                                       std::chrono::seconds(30)));
    reader.join();
    EXPECT_TRUE(got == expected);
    EXPECT_TRUE(log.has(kError, "closing slow client " + std::to_string(slowId)));
    EXPECT_EQ(s.server->disconnected(), std::vector<unsigned int>{slowId});
    EXPECT_TRUE(slow.waitClosed());
}

TEST(SocketErrorText, TextsOfTheCodes)
{
    EXPECT_EQ(ows::socketErrorText(0), "No error or Error Lost.\n");
    EXPECT_EQ(
        ows::socketErrorText(10054),
        " Connection reset by peer.\nAn existing connection was forcibly closed by the remote "
        "host\n");
    EXPECT_EQ(ows::socketErrorText(10061),
              " Connection refused.\nThis usually results from trying to connect to a service that "
              "is inactive on the foreign host\x97"
              "that is, one with no server application running.\n");
    for (const int unknown : {10062, 10059, 10063, 10066, -1, 1})
        EXPECT_EQ(ows::socketErrorText(unknown), " UNKNOWN Socket error.\n") << unknown;
    EXPECT_EQ(ows::socketErrorText(11001), " Host not found\n");
    // Every known code: a leading blank (but 0), a final line feed.
    int known = 0;
    for (int code = 0; code < 12000; ++code) {
        const std::string text = ows::socketErrorText(code);
        if (text == " UNKNOWN Socket error.\n") continue;
        ++known;
        EXPECT_EQ(text.front() == ' ', code != 0) << code;
        EXPECT_EQ(text.back(), '\n') << code;
    }
    EXPECT_EQ(known, 51);
}

// A connection that has not identified itself within the time-out is closed
// (one INFO line with its peer) and its place is free again; an identified
// one stays however long it is idle.
TEST(OwadServer, UnidentifiedConnectionsAreClosedAfterTheTimeOut)
{
    timekeep::ManualClock clock;
    LoopbackServer s({2, 8});
    LogCapture log("NetLink");
    unsigned int idle = 99, known = 99;
    RawSocket a = s.connect(&idle);
    RawSocket b = s.connect(&known);
    s.server->markIdentified(known, "b", "1");
    // A refused identification leaves the connection as it was: unidentified.
    ASSERT_TRUE(a.sendAll("<8,,1>\r\n"));
    ASSERT_TRUE(s.awaitPackets(1));
    clock.advance(ows::TcpIpServer::kIdentificationTimeoutMs - 1.0);
    win::pumpMessages();
    EXPECT_TRUE(s.server->disconnected().empty());
    clock.advance(1.0);
    ASSERT_TRUE(s.awaitDisconnections(1));
    EXPECT_EQ(s.server->disconnected(), std::vector<unsigned int>{idle});
    EXPECT_TRUE(a.waitClosed());
    const std::string peer = "127.0.0.1:" + std::to_string(a.port());
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "closing connection " + std::to_string(idle) +
                                                       " from " + peer +
                                                       " : not identified within 10 s"))
        << peer;

    // The place is free: two more come in; the identified one is kept.
    std::vector<RawSocket> more;
    for (int i = 0; i < 2; ++i) {
        unsigned int id = 99;
        more.push_back(s.connect(&id));
        s.server->markIdentified(id, "m", "1");
    }
    EXPECT_EQ(s.server->connected().size(), 4u);
    clock.advance(600000.0);
    win::pumpMessages();
    EXPECT_EQ(s.server->disconnected().size(), 1u);
    s.server->sendPacket(makePacket(5, {"kept"}), known);
    EXPECT_EQ(b.receive(wireOf(makePacket(5, {"kept"})).size()), "<5,kept>\r\n");
}

// Broadcasts reach the identified connections only; a packet for one
// connection reaches it identified or not.
TEST(OwadServer, BroadcastsReachIdentifiedConnectionsOnly)
{
    LoopbackServer s({2});
    unsigned int idA = 0, idB = 0;
    RawSocket a = s.connect(&idA);
    RawSocket b = s.connect(&idB);
    s.server->markIdentified(idA, "a", "1");
    s.server->sendPacket(makePacket(36279, {"point"}), -1);
    s.server->sendPacket(makePacket(17, {"answer"}), static_cast<int>(idB));
    EXPECT_EQ(a.receive(wireOf(makePacket(36279, {"point"})).size()), "<36279,point>\r\n");
    const std::string answer = wireOf(makePacket(17, {"answer"}));
    EXPECT_EQ(b.receive(answer.size()), answer);
    EXPECT_EQ(testsupport::receiveSomePumping(b, std::chrono::milliseconds(100)), "");
}

// Every connection is accepted, even 200 at once: the ones beyond the three
// places are closed at once, none waits unanswered.
TEST(OwadServer, ConnectionsBeyondThePlacesAreClosedAtOnce)
{
    LoopbackServer s({2});
    std::vector<RawSocket> clients;
    for (int i = 0; i < 200; ++i) clients.push_back(RawSocket::connectTo(s.port));
    std::vector<bool> closed(clients.size(), false);
    std::size_t count = 0;
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        for (std::size_t i = 0; i < clients.size(); ++i)
            if (!closed[i] && clients[i].waitClosed(std::chrono::milliseconds(0))) {
                closed[i] = true;
                ++count;
            }
        return count == clients.size() - 3;
    })) << count;
    EXPECT_EQ(s.server->connected().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(closed[i]) << i;
}

// A flood of requests before identification writes one warning a second,
// the next one with the count of those left out.
TEST(OwadServer, RefusedRequestsAreLoggedOnceASecond)
{
    timekeep::ManualClock clock;
    LoopbackServer s({8});
    LogCapture log("NetLink");
    log4cplus::Logger::getInstance("NetLink").setLogLevel(log4cplus::WARN_LOG_LEVEL);
    RawSocket client = s.connect();
    std::string flood;
    for (int i = 0; i < 1000; ++i) flood += "<2,1>\r\n";
    // The identification behind each flood tells that the flood was read.
    ASSERT_TRUE(client.sendAll(flood + "<8,x,1>\r\n"));
    ASSERT_TRUE(s.awaitPackets(1));
    clock.advance(1000.0);
    ASSERT_TRUE(client.sendAll("<3,1>\r\n<8,x,1>\r\n"));
    ASSERT_TRUE(s.awaitPackets(2));
    EXPECT_EQ(log.messages(kWarn),
              (std::vector<std::string>{"request before identification dropped : 2 from 0",
                                        "request before identification dropped : 3 from 0 (999 "
                                        "like it left out)"}));
}

// Ids come in constant time: 200,000 connections in a row, one a
// millisecond, so that about 60,000 rest at any time. No id comes back
// within its minute, the lowest free one is taken, and with every id resting
// the one resting longest.
TEST(IdPool, IdsRestAMinuteAndComeInConstantTime)
{
    timekeep::ManualClock clock;
    const timekeep::Duration minute = std::chrono::seconds(60);
    ows::IdPool pool(0xffff, minute);
    std::vector<double> closedAt(0xffff, -1e12);
    unsigned int highest = 0;
    for (int i = 0; i < 200000; ++i) {
        const unsigned int id = pool.take();
        ASSERT_LT(id, 0xffffu);
        ASSERT_GE(clock.nowMs() - closedAt[id], 60000.0) << i;
        highest = std::max(highest, id);
        pool.give(id);
        closedAt[id] = clock.nowMs();
        clock.advance(1.0);
    }
    // 60,000 rest at once: the ids beyond those were never needed.
    EXPECT_EQ(highest, 59999u);

    // The lowest free id first, once rested.
    ows::IdPool small(4, minute);
    EXPECT_EQ(small.take(), 0u);
    EXPECT_EQ(small.take(), 1u);
    small.give(1);
    small.give(0);
    EXPECT_EQ(small.take(), 2u);
    clock.advance(60000.0);
    EXPECT_EQ(small.take(), 0u);
    EXPECT_EQ(small.take(), 1u);
    EXPECT_EQ(small.take(), 3u);
    // Every id open or resting: the one resting longest.
    small.give(2);
    small.give(1);
    EXPECT_EQ(small.take(), 2u);
}

// The answers that the packets of one notification send leave together at
// its end (a large burst on the way): every byte arrives, in the order sent,
// to each destination.
TEST(OwadServer, AnswersOfOneNotificationArriveWholeAndInOrder)
{
    LoopbackServer s({2});
    unsigned int id = 0, otherId = 0;
    RawSocket client = s.connect(&id);
    RawSocket other = s.connect(&otherId);
    s.server->markIdentified(id, "c", "1");
    s.server->markIdentified(otherId, "o", "1");
    std::string toClient, toOther;
    s.coder->setHandler([&](const oadi::StPacket& request, unsigned int from) {
        const std::string tag = request.getListArgs()->front();
        const int count = tag == "big" ? 1500 : 3;  // 1500 of about 80 bytes pass one batch
        for (int i = 0; i < count; ++i) {
            const oadi::StPacket answer = makePacket(36279, {tag, std::to_string(i), std::string(60, 'a')});
            s.server->sendPacket(answer, static_cast<int>(from));
            toClient += wireOf(answer);
            if (i == count / 2) {
                const oadi::StPacket all = makePacket(47, {tag});
                s.server->sendPacket(all, -1);
                toClient += wireOf(all);
                toOther += wireOf(all);
            }
        }
    });
    ASSERT_TRUE(client.sendAll("<2,small>\r\n<2,big>\r\n<2,last>\r\n"));
    ASSERT_TRUE(s.awaitPackets(3));
    std::string got, gotOther;
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        got += client.receive(toClient.size() - got.size(), std::chrono::milliseconds(20));
        gotOther += other.receive(toOther.size() - gotOther.size(), std::chrono::milliseconds(20));
        return got.size() >= toClient.size() && gotOther.size() >= toOther.size();
    }));
    EXPECT_TRUE(got == toClient);
    EXPECT_EQ(gotOther, toOther);
}

// What is sent in a send batch (nested, from another thread too) stays on the
// server until the outermost batch ends, then reaches each destination whole
// and in the order sent; the unidentified connection gets none of it.
TEST(OwadServer, ASendBatchLeavesWholeAndInOrderAtItsEnd)
{
    LoopbackServer s({2});
    unsigned int idA = 0, idB = 0;
    RawSocket a = s.connect(&idA);
    RawSocket b = s.connect(&idB);
    RawSocket stranger = s.connect();
    s.server->markIdentified(idA, "a", "1");
    s.server->markIdentified(idB, "b", "1");
    const double values[6] = {100.104, -200.448, 1400.146, 0.57735, -0.57735, 0.57735};
    const int mode = 2;
    oadi::StPacket point(36279);
    for (const double v : values) point.addArg(v, 5);
    point.addArg(mode);
    const oadi::StPacket pose = makePacket(46, {"1", std::string(300, '7')});
    const oadi::StPacket toA = makePacket(17, {"a only"});
    const oadi::StPacket ref = makePacket(48, {"frame"});

    s.server->beginSendBatch();
    s.server->sendPacket(pose, -1);
    s.server->beginSendBatch();
    s.server->sendPacket(toA, static_cast<int>(idA));
    s.server->sendNumbers(36279, values, 6, 5, &mode, 1, -1);
    s.server->endSendBatch();
    std::thread([&] { s.server->sendPacket(ref, -1); }).join();
    EXPECT_EQ(testsupport::receiveSomePumping(a, std::chrono::milliseconds(50)), "");
    EXPECT_EQ(testsupport::receiveSomePumping(b, std::chrono::milliseconds(1)), "");
    s.server->endSendBatch();

    const std::string all = wireOf(pose) + wireOf(point) + wireOf(ref);
    const std::string forA = wireOf(pose) + wireOf(toA) + wireOf(point) + wireOf(ref);
    std::string gotA, gotB;
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        gotA += a.receive(forA.size() - gotA.size(), std::chrono::milliseconds(20));
        gotB += b.receive(all.size() - gotB.size(), std::chrono::milliseconds(20));
        return gotA.size() >= forA.size() && gotB.size() >= all.size();
    }));
    EXPECT_EQ(gotA, forA);
    EXPECT_EQ(gotB, all);
    EXPECT_EQ(testsupport::receiveSomePumping(stranger, std::chrono::milliseconds(20)), "");
    // After the batch, a send leaves at once again.
    s.server->sendPacket(ref, static_cast<int>(idB));
    EXPECT_EQ(b.receive(wireOf(ref).size()), wireOf(ref));
}

// A packet of numbers leaves as the same bytes as the packet built with
// addArg: short fixed forms written at once, the other values (not finite,
// too large, too many decimals) the packet's way; to one connection and to
// all, outside a notification and inside one. The same for packets of a
// boolean and runs of values with their own decimals (a pose: a flag, the
// date with 6 decimals, 16 values with 10, the mode).
TEST(OwadServer, NumbersLeaveAsTheirPacketsBytes)
{
    LoopbackServer s({2});
    unsigned int id = 0;
    RawSocket client = s.connect(&id);
    s.server->markIdentified(id, "c", "1");
    struct Case {
        std::vector<double> values;
        int decimals;
        std::vector<int> ints;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {{100.104, -200.448, 1400.146, 0.57735, -0.57735, 0.57735}, 5, {2}},
        {{-0.0, 0.0, 2.5, 3.5, -0.000004, 5e-324, 1e17}, 0, {-7, 0, 2147483647}},
        {{0.125, 1234.5678904, -123456789.987654321}, 9, {}},
        {{1e300, 12.5}, 5, {1}},
        {{std::nan(""), inf, -inf}, 3, {}},
        {{0.1, 2.0}, 12, {}},
        {{}, 5, {-2147483647 - 1}},
    };
    const double date[] = {2066.666667};
    const double pose[16] = {0.9950041652780258, -0.0998334166468282, 0.0, 12.345678901234,
                             0.0998334166468282, 0.9950041652780258, -1e-11, -250.5,
                             -0.0, 5e-11, 1.0, 1500.0000000001,
                             0.0, 0.0, 0.0, 1.0};
    const double large[] = {0.5, 123456789.5};  // too large with 10 decimals
    const double notFinite[] = {1.0, std::nan("")};
    using Run = oadi::NumberArgs::Run;
    struct ArgsCase {
        int flag;
        std::vector<Run> runs;
        std::vector<int> ints;
    };
    const ArgsCase argsCases[] = {
        {1, {{date, 1, 6}, {pose, 16, 10}}, {2}},
        {0, {{date, 1, 6}, {pose, 16, 10}}, {0}},
        {-1, {{pose, 4, 0}, {pose + 4, 4, 9}}, {}},
        {1, {{large, 2, 10}}, {1}},
        {0, {{notFinite, 2, 3}, {date, 1, 6}}, {7}},
        {1, {}, {}},
    };
    std::string expected;
    auto sendAll = [&](int to) {
        for (const Case& c : cases) {
            oadi::StPacket packet(36279);
            for (const double v : c.values) packet.addArg(v, c.decimals);
            for (const int i : c.ints) packet.addArg(i);
            expected += wireOf(packet);
            s.server->sendNumbers(36279, c.values.data(), c.values.size(), c.decimals,
                                  c.ints.data(), c.ints.size(), to);
        }
        for (const ArgsCase& c : argsCases) {
            oadi::NumberArgs args;
            args.flag = c.flag;
            args.runs = c.runs.data();
            args.runCount = c.runs.size();
            args.ints = c.ints.data();
            args.intCount = c.ints.size();
            oadi::StPacket packet(46);
            if (c.flag >= 0) packet.addArg(c.flag == 1);
            for (const Run& run : c.runs)
                for (std::size_t i = 0; i < run.count; ++i) packet.addArg(run.values[i], run.decimals);
            for (const int i : c.ints) packet.addArg(i);
            expected += wireOf(packet);
            s.server->sendNumberArgs(46, args, to);
        }
    };
    sendAll(static_cast<int>(id));
    sendAll(-1);
    s.coder->setHandler([&](const oadi::StPacket&, unsigned int from) { sendAll(static_cast<int>(from)); });
    ASSERT_TRUE(client.sendAll("<2,again>\r\n"));
    ASSERT_TRUE(s.awaitPackets(1));
    std::string got;
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        got += client.receive(expected.size() - got.size(), std::chrono::milliseconds(20));
        return got.size() >= expected.size();
    }));
    EXPECT_EQ(got, expected);
}
