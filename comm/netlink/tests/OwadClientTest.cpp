#include "comm/netlink/OwadClient.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

#include <boost/make_shared.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "comm/netlink/SocketErrorText.h"
#include "comm/netlink/TcpIpClientThread.h"
#include "platform/win/Faults.h"
#include "platform/win/Sync.h"
#include "platform/win/Winsock.h"
#include "testing/NetLinkTestSupport.h"
#include "testing/OadiTestSupport.h"
#include "testing/SocketTestSupport.h"
#include "testing/TestSupport.h"

using oadi::CommDoor;
using testsupport::LogCapture;
using testsupport::LoopbackServer;
using testsupport::makePacket;
using testsupport::PacketValue;
using testsupport::RawSocket;
using testsupport::RecordingCoder;
using testsupport::RecordingReceiver;
using testsupport::wireOf;
using Event = RecordingReceiver::Event;

namespace {

// Ids of this process's threads; a thread ended by another test may still be
// leaving, so tests compare sets rather than counts.
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ids.insert(e->d_name);
        ::closedir(d);
    }
    return ids;
}

bool onlyThreadsOf(const std::set<std::string>& allowed)
{
    const std::set<std::string> now = threadIds();
    return std::includes(allowed.begin(), allowed.end(), now.begin(), now.end());
}

// A client door on the test thread with a receiver and one recording coder.
struct ClientEnd {
    explicit ClientEnd(std::initializer_list<int> ids)
        : coder(boost::make_shared<RecordingCoder>(ids))
    {
        client->setCallback(receiver);
        client->addCoder(coder, client, -1);
    }
    ~ClientEnd()
    {
        client->removeAllCoders();
        client->clearCB();
    }
    bool awaitEvents(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return receiver->count() >= n; });
    }
    bool awaitPackets(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return coder->count() >= n; });
    }
    Event last() const { return receiver->events().back(); }

    boost::shared_ptr<ows::OwadClient> client = boost::make_shared<ows::OwadClient>();
    boost::shared_ptr<RecordingReceiver> receiver = boost::make_shared<RecordingReceiver>();
    boost::shared_ptr<RecordingCoder> coder;
};

// A raw server's end of a client's connection.
RawSocket connectRaw(ClientEnd& end, const RawSocket& listener)
{
    end.client->start("127.0.0.1", listener.port());
    RawSocket peer = listener.accept();
    EXPECT_TRUE(end.awaitEvents(1));
    return peer;
}

bool waitLogged(const LogCapture& log, const std::string& head, int n)
{
    return log.waitUntil([&](const std::vector<LogCapture::Event>& events) {
        int seen = 0;
        for (const auto& e : events) seen += e.second.compare(0, head.size(), head) == 0;
        return seen >= n;
    });
}

// Dispatches the calling thread's messages one at a time until done() holds;
// false when it still fails after 10 s.
bool dispatchOneByOneUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        win::MSG msg;
        if (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
            win::DispatchMessage(&msg);
            continue;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        win::MsgWaitForMultipleObjects(0, nullptr, 0, 10, win::QS_ALLINPUT);
    }
    return true;
}

}  // namespace

// Started right after construction, the client connects once its thread is
// ready; both ends talk, on the test thread only; the server's orderly close
// reaches the receiver.
TEST(OwadClient, ConnectsTalksAndHearsTheClose)
{
    LoopbackServer server({8});
    server.coder->setHandler([&](const oadi::StPacket&, unsigned int sockId) {
        server.server->markIdentified(sockId, "test", "1");
        server.server->sendPacket(makePacket(17, {"0", "ok"}), static_cast<int>(sockId));
    });
    ClientEnd end({17});
    end.client->start("127.0.0.1", server.port);
    ASSERT_TRUE(end.awaitEvents(1));
    EXPECT_EQ(end.last(), (Event{'c', true, CommDoor::NoError, {}}));
    EXPECT_EQ(end.last().thread, std::this_thread::get_id());

    oadi::StPacket hello = makePacket(8, {"test", "1.0"});
    end.client->sendPacket(hello, -1);
    ASSERT_TRUE(end.awaitPackets(1));
    EXPECT_EQ(server.coder->packets(), std::vector<PacketValue>{(PacketValue{8, {"test", "1.0"}})});
    EXPECT_EQ(end.coder->received()[0].packet, (PacketValue{17, {"0", "ok"}}));
    EXPECT_EQ(end.coder->received()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(end.coder->received()[0].sockId, 0u);

    LogCapture log("NetLink");
    server.server->stop();
    ASSERT_TRUE(end.awaitEvents(2));
    EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::NoError, {}}));
    // The server went away: a warning.
    EXPECT_TRUE(log.has(log4cplus::WARN_LOG_LEVEL, "Server Disconnection "));
}

// A packet sent at once after start, while the new client's thread may not
// be ready to connect yet, goes out once the connection is up: nothing sent
// is lost to the thread's start (many clients, so the race is met).
TEST(OwadClient, PacketsSentRightAfterStartGoOutOnceConnected)
{
    RawSocket listener = RawSocket::listenOn();
    for (int i = 0; i < 20; ++i) {
        ClientEnd end({7});
        end.client->start("127.0.0.1", listener.port());
        const oadi::StPacket hello = makePacket(8, {"test", std::to_string(i)});
        end.client->sendPacket(hello, -1);
        RawSocket peer = listener.accept();
        ASSERT_EQ(peer.receive(wireOf(hello).size()), wireOf(hello)) << "client " << i;
    }
}

TEST(OwadClient, RefusedAndBrokenConnections)
{
    ClientEnd end({7});
    end.client->start("127.0.0.1", RawSocket::unusedPort());
    ASSERT_TRUE(end.awaitEvents(1));
    EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::ConnectionRefused, {}}));

    RawSocket listener = RawSocket::listenOn();
    end.client->setLocalPort(listener.port());
    end.client->restart();
    RawSocket peer = listener.accept();
    ASSERT_TRUE(end.awaitEvents(2));
    EXPECT_EQ(end.last(), (Event{'c', true, CommDoor::NoError, {}}));
    peer.reset();
    ASSERT_TRUE(end.awaitEvents(3));
    EXPECT_EQ(end.last(), (Event{'a', false, CommDoor::ConnectionBroken, {}}));

    // The client's own stop closes in order, and is no warning.
    end.client->restart();
    peer = listener.accept();
    ASSERT_TRUE(end.awaitEvents(4));
    LogCapture log("NetLink");
    end.client->stop();
    EXPECT_TRUE(peer.waitClosed());
    peer.close();
    ASSERT_TRUE(end.awaitEvents(5));
    EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::NoError, {}}));
    EXPECT_TRUE(log.messages(log4cplus::WARN_LOG_LEVEL).empty());
    EXPECT_TRUE(log.has(log4cplus::INFO_LOG_LEVEL, "Server Disconnection (closed by this client)"));
}

// A server that stays down: the failure of the first attempt is logged at
// error level, the same failure of the next ones only at trace level; after
// a connection the next failure is an error again. A stop after a refused
// attempt or after the server closed the connection has nothing to shut down
// and is no error.
TEST(OwadClient, AServerThatStaysDownIsOneErrorAndAStopWithoutAConnectionNone)
{
    LogCapture log("NetLink");
    const auto errors = [&] { return log.messages(log4cplus::ERROR_LOG_LEVEL); };
    ClientEnd end({7});
    end.client->start("127.0.0.1", RawSocket::unusedPort());
    for (std::size_t k = 1; k <= 3; ++k) {
        ASSERT_TRUE(end.awaitEvents(k));
        EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::ConnectionRefused, {}}));
        if (k < 3) end.client->restart();
    }
    const std::vector<std::string> once = errors();
    ASSERT_EQ(once.size(), 1u) << (once.empty() ? std::string() : once.back());
    EXPECT_EQ(once[0].compare(0, 17, "client FD_CONNECT"), 0) << once[0];
    end.client->stop();  // the socket of the refused attempt is not connected
    EXPECT_EQ(errors(), once);

    RawSocket listener = RawSocket::listenOn();
    end.client->setLocalPort(listener.port());
    end.client->restart();
    RawSocket peer = listener.accept();
    ASSERT_TRUE(end.awaitEvents(4));
    peer.reset();
    ASSERT_TRUE(end.awaitEvents(5));
    end.client->stop();  // logs at once, on this thread
    EXPECT_EQ(errors(), once);

    listener.close();
    end.client->restart();
    ASSERT_TRUE(end.awaitEvents(6));
    EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::ConnectionRefused, {}}));
    ASSERT_GT(errors().size(), once.size());
    EXPECT_EQ(errors()[once.size()].compare(0, 17, "client FD_CONNECT"), 0);
}

// Each connection event carries the number of the start that made its
// connection: a close that reaches the client after the next start is told
// apart from that start's events.
TEST(OwadClient, AConnectionsEventsCarryItsNumberAfterTheNextStartToo)
{
    struct Numbering : oadi::CommClientCB {
        void onConnection(bool ok, CommDoor::ErrorCodes) override
        {
            seen.emplace_back(ok ? "open" : "closed", client->eventConnection());
        }
        void onConnectionAborted(CommDoor::ErrorCodes) override
        {
            seen.emplace_back("aborted", client->eventConnection());
        }
        ows::OwadClient* client = nullptr;
        std::vector<std::pair<std::string, unsigned>> seen;
    };
    using Seen = std::vector<std::pair<std::string, unsigned>>;
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    auto client = boost::make_shared<ows::OwadClient>();
    auto receiver = boost::make_shared<Numbering>();
    receiver->client = client.get();
    client->setCallback(receiver);
    const auto events = [&](std::size_t n) {
        return win::pumpMessagesUntil([&] { return receiver->seen.size() >= n; });
    };

    client->start("127.0.0.1", listener.port(), 7);
    RawSocket first = listener.accept();
    ASSERT_TRUE(events(1));
    first.close();
    // Its end is on its way to this thread, not delivered yet.
    ASSERT_TRUE(log.waitForCount("client thread received FD_CLOSE\n", 1));
    client->start("127.0.0.1", listener.port(), 8);
    RawSocket second = listener.accept();
    ASSERT_TRUE(events(3));
    second.close();
    ASSERT_TRUE(events(4));
    EXPECT_EQ(receiver->seen, (Seen{{"open", 7}, {"closed", 7}, {"open", 8}, {"closed", 8}}));
    client->clearCB();
}

TEST(OwadClient, HostNamesAreResolved)
{
    LogCapture log("NetLink");
    ClientEnd end({7});
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        return log.has(log4cplus::TRACE_LOG_LEVEL, "client : CWM_CLIENTTHREAD_WNDCREATED\n");
    }));
    EXPECT_TRUE(testsupport::raises(
        [&] { end.client->start("no-such-host.invalid", 8001); },
        "Invalid host name or IP address (gethostbyname) : " + ows::socketErrorText(11001)));
    RawSocket listener = RawSocket::listenOn();
    end.client->start("localhost", listener.port());
    RawSocket peer = listener.accept();
    ASSERT_TRUE(end.awaitEvents(1));
    EXPECT_EQ(end.last(), (Event{'c', true, CommDoor::NoError, {}}));
}

// The receive thread cannot make its window: the door reports it and stays
// harmless.
TEST(OwadClient, ThreadThatCannotStartIsReported)
{
    // The client's window passes, the thread's fails.
    win::injectFailure(win::WinCall::CreateWindowEx, win::ERROR_NOT_ENOUGH_MEMORY, 1, 1);
    ClientEnd end({7});
    ASSERT_TRUE(end.awaitEvents(1));
    win::clearInjectedFailures();
    EXPECT_EQ(end.last(), (Event{'n', false, CommDoor::NoError, {}}));
    end.client->start("127.0.0.1", 8001);
    end.client->sendPacket(makePacket(7), -1);
    EXPECT_EQ(end.receiver->count(), 1u);
}

const char kPaused[] = "client thread paused: queue full\n";
const std::size_t kLimit = ows::TcpIpClientThread::kQueueLimit;

// A burst of packets 7 numbered from `first`.
std::string burstOf(int first, int count)
{
    std::string burst;
    for (int i = first; i < first + count; ++i) burst += wireOf(makePacket(7, {std::to_string(i)}));
    return burst;
}

std::vector<PacketValue> numbered(int count)
{
    std::vector<PacketValue> v;
    for (int i = 0; i < count; ++i) v.push_back(PacketValue{7, {std::to_string(i)}});
    return v;
}

// A peer's sends on a thread of their own, joined at the end of the scope.
struct Sender {
    Sender(const RawSocket& peer, std::string bytes)
        : thread([&peer, this, b = std::move(bytes)] { sent = peer.sendAll(b); })
    {
    }
    ~Sender() { thread.join(); }
    std::atomic<bool> sent{false};
    std::thread thread;
};

// 5,000 packets at once to a client that takes them slowly (its thread
// blocked until the receive thread has stopped, again and again): the
// receive thread holds exactly the limit each time, the rest waits in TCP,
// and every packet arrives in order.
TEST(OwadClient, SlowClientGetsEveryPacketInOrder)
{
    const int kCount = 5000;
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({7});
    RawSocket peer = connectRaw(end, listener);
    Sender sender(peer, burstOf(0, kCount));
    int pauses = 0;
    while (end.coder->count() + 2 * kLimit < kCount) {
        ASSERT_TRUE(log.waitForCount(kPaused, ++pauses)) << end.coder->count();
        const std::size_t before = end.coder->count();
        ASSERT_TRUE(dispatchOneByOneUntil([&] { return end.coder->count() > before; }));
        ASSERT_EQ(end.coder->count() - before, kLimit) << "after " << before;
    }
    ASSERT_TRUE(end.awaitPackets(kCount));
    EXPECT_TRUE(end.coder->packets() == numbered(kCount));
    EXPECT_GT(pauses, 30);
    EXPECT_FALSE(log.contains("ignoring overbound"));
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
}

// While a handler runs, the receive thread reads on: packets come into its
// queue, emptied by the client's taking, until it holds the limit again; then
// every packet is delivered once, in order.
TEST(OwadClient, ReceiveThreadReadsOnWhileAHandlerRuns)
{
    const int kMore = 300;
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({7});
    RawSocket peer = connectRaw(end, listener);
    bool paused = false;
    int queuedMeanwhile = 0;
    end.coder->setHandler([&](const oadi::StPacket& packet, unsigned int) {
        if (packet.getListArgs()->front() != "0") return;
        EXPECT_TRUE(peer.sendAll(burstOf(1, kMore)));
        paused = log.waitForCount(kPaused, 1);
        queuedMeanwhile = log.count("        pushing message 7");
    });
    ASSERT_TRUE(peer.sendAll(burstOf(0, 1)));
    ASSERT_TRUE(end.awaitPackets(1 + kMore));
    EXPECT_TRUE(paused);
    EXPECT_EQ(queuedMeanwhile, 1 + static_cast<int>(kLimit));
    EXPECT_TRUE(end.coder->packets() == numbered(1 + kMore));
}

// A queue filled to the limit by a receive that took every waiting byte does
// not pause reading: the client's taking wakes the receive thread only when
// an FD_READ found the queue full (or bytes were held back), and the packets
// of that FD_READ still come, in order.
TEST(OwadClient, AQueueFilledByAWholeReadPausesOnlyWhenMoreComes)
{
    const char kResumed[] = "client thread resumes reading\n";
    const int n = static_cast<int>(kLimit);
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({7});
    RawSocket peer = connectRaw(end, listener);
    ASSERT_TRUE(peer.sendAll(burstOf(0, n)));
    ASSERT_TRUE(log.waitForCount("        pushing message 7", n));
    ASSERT_TRUE(dispatchOneByOneUntil([&] { return end.coder->count() >= kLimit; }));
    EXPECT_EQ(log.count(kPaused), 0);
    EXPECT_EQ(log.count(kResumed), 0);

    ASSERT_TRUE(peer.sendAll(burstOf(n, n)));
    ASSERT_TRUE(log.waitForCount("        pushing message 7", 2 * n));
    ASSERT_TRUE(peer.sendAll(burstOf(2 * n, 1)));
    ASSERT_TRUE(log.waitForCount(kPaused, 1));
    ASSERT_TRUE(end.awaitPackets(2 * kLimit + 1));
    EXPECT_EQ(log.count(kPaused), 1);
    EXPECT_EQ(log.count(kResumed), 1);
    EXPECT_TRUE(end.coder->packets() == numbered(2 * n + 1));
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
}

// Packets queued while a notification waits go with it: reads after the
// first post no other one. A handler that takes its messages meanwhile (a
// nested loop) still gets the packets that came before a close first.
TEST(OwadClient, PacketsQueuedWhileANotificationWaitsGoWithIt)
{
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({7});
    RawSocket peer = connectRaw(end, listener);
    for (int read = 0; read < 3; ++read) {
        ASSERT_TRUE(peer.sendAll(burstOf(5 * read, 5)));
        ASSERT_TRUE(log.waitForCount("        pushing message 7", 5 * (read + 1)));
    }
    win::MSG msg;
    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
    win::DispatchMessage(&msg);
    EXPECT_TRUE(end.coder->packets() == numbered(15));
    EXPECT_FALSE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE));
}

TEST(OwadClient, PacketsBeforeACloseComeFirstToANestedLoop)
{
    // Counts the packets delivered when the close comes.
    struct Receiver : RecordingReceiver {
        std::function<void()> onClose;
        void onConnection(bool connected, CommDoor::ErrorCodes code) override
        {
            if (!connected && onClose) onClose();
            RecordingReceiver::onConnection(connected, code);
        }
    };
    const int kMore = 20;
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({7});
    auto receiver = boost::make_shared<Receiver>();
    end.client->setCallback(receiver);
    end.receiver = receiver;
    RawSocket peer = connectRaw(end, listener);
    std::size_t atClose = 0;
    receiver->onClose = [&] { atClose = end.coder->count(); };
    end.coder->setHandler([&](const oadi::StPacket& packet, unsigned int) {
        if (packet.getListArgs()->front() != "0") return;
        EXPECT_TRUE(peer.sendAll(burstOf(1, kMore)));
        EXPECT_TRUE(log.waitForCount("        pushing message 7", 1 + kMore));
        peer.close();
        EXPECT_TRUE(log.waitForCount("client thread received FD_CLOSE\n", 1));
        EXPECT_TRUE(dispatchOneByOneUntil([&] { return end.receiver->count() >= 2; }));
    });
    ASSERT_TRUE(peer.sendAll(burstOf(0, 1)));
    ASSERT_TRUE(end.awaitEvents(2));
    EXPECT_EQ(atClose, 1u + kMore);
    EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::NoError, {}}));
    EXPECT_TRUE(end.coder->packets() == numbered(1 + kMore));
}

// The last read fills the queue and leaves two packets held back: they come
// once the client has taken the others, with nothing more arriving, and a
// close seen meanwhile comes after them.
TEST(OwadClient, HeldBackPacketsComeBeforeTheClose)
{
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes ? "closes" : "stays");
        LogCapture log("NetLink");
        RawSocket listener = RawSocket::listenOn();
        ClientEnd end({7});
        RawSocket peer = connectRaw(end, listener);
        const int first = static_cast<int>(kLimit) - 1;
        ASSERT_TRUE(peer.sendAll(burstOf(0, first)));
        ASSERT_TRUE(log.waitForCount("        pushing message 7", first));
        // One read: the last place in the queue and two packets more.
        ASSERT_TRUE(peer.sendAll(burstOf(first, 3)));
        ASSERT_TRUE(log.waitForCount(kPaused, 1));
        if (closes) {
            peer.close();
            ASSERT_TRUE(log.waitForCount("client thread received FD_CLOSE\n", 1));
            ASSERT_TRUE(end.awaitEvents(2));
            EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::NoError, {}}));
        } else {
            ASSERT_TRUE(end.awaitPackets(first + 3));
        }
        EXPECT_TRUE(end.coder->packets() == numbered(first + 3));
        EXPECT_EQ(log.count(kPaused), 1);
    }
}

// Stopped or destroyed while its receive thread waits for room, the client
// ends as usual: the peer sees the close, the thread goes.
TEST(OwadClient, ClosingWhilePausedEndsCleanly)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "stopped");
        LogCapture log("NetLink");
        RawSocket listener = RawSocket::listenOn();
        const std::set<std::string> before = threadIds();
        RawSocket peer;
        {
            ClientEnd end({7});
            peer = connectRaw(end, listener);
            Sender sender(peer, burstOf(0, 2000));
            ASSERT_TRUE(log.waitForCount(kPaused, 1));
            if (!destroy) {
                end.client->stop();
                ASSERT_TRUE(end.awaitEvents(2));
                EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::NoError, {}}));
            }
            peer.shutdownWrite();
        }
        EXPECT_TRUE(peer.waitClosed());
        EXPECT_TRUE(win::pumpMessagesUntil([&] { return onlyThreadsOf(before); }));
    }
}

TEST(OwadClient, NewMeasureMessagesAreCoalesced)
{
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({42, 7});
    RawSocket peer = connectRaw(end, listener);
    ASSERT_TRUE(peer.sendAll("<42,a>\r\n<42,b>\r\n<7,c>\r\n"));
    ASSERT_TRUE(waitLogged(log, "        pushing message 7", 1));
    ASSERT_TRUE(end.awaitPackets(1));
    ASSERT_TRUE(peer.sendAll("<42,d>\r\n"));
    ASSERT_TRUE(end.awaitPackets(2));
    EXPECT_EQ(end.coder->packets(), (std::vector<PacketValue>{{7, {"c"}}, {42, {"d"}}}));
}

// A split packet is delivered once, after its second part; a broken one
// between two good ones costs only itself.
TEST(OwadClient, SplitAndBrokenPackets)
{
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({7});
    RawSocket peer = connectRaw(end, listener);
    ASSERT_TRUE(peer.sendAll("<7,sp"));
    ASSERT_TRUE(waitLogged(log, "        EndOfPacketNotFound <7,sp", 1));
    // What the client was told of the unfinished read (nothing to deliver) is
    // taken: the rest brings its own notification.
    win::pumpMessages();
    EXPECT_TRUE(end.coder->packets().empty());
    ASSERT_TRUE(peer.sendAll("lit>\r\n<7,one>\r\n<7,bro<abc>\r\n<7,two>\r\n"));
    ASSERT_TRUE(end.awaitPackets(3));
    ASSERT_TRUE(peer.sendAll("<7,last>\r\n"));
    ASSERT_TRUE(end.awaitPackets(4));
    EXPECT_EQ(
        end.coder->packets(),
        (std::vector<PacketValue>{{7, {"split"}}, {7, {"one"}}, {7, {"two"}}, {7, {"last"}}}));
}

// What the socket cannot take at once is sent when it can; a request that
// would leave more than 1 MiB unsent is dropped whole.
TEST(OwadClient, LargeRequestsArriveWhole)
{
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn(4096);
    ClientEnd end({7});
    RawSocket peer = connectRaw(end, listener);
    const oadi::StPacket large = makePacket(7, {std::string(900 * 1024, 'L')});
    const oadi::StPacket tooLarge = makePacket(7, {std::string(1100 * 1024, 'T')});
    const oadi::StPacket after = makePacket(7, {"after"});
    end.client->sendPacket(large, -1);
    std::string expected = wireOf(large);
    // Past what a reader takes: refused, logged, not sent.
    end.client->sendPacket(tooLarge, -1);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL,
                        "client thread send failed : packet 7 too long"));
    // Past the backlog while the peer does not read: dropped and logged.
    const std::string full = "client thread send failed :" + ows::socketErrorText(10055);
    for (int i = 0; i < 40 && !log.has(log4cplus::ERROR_LOG_LEVEL, full); ++i) {
        end.client->sendPacket(large, -1);
        if (!log.has(log4cplus::ERROR_LOG_LEVEL, full)) expected += wireOf(large);
    }
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, full));
    end.client->sendPacket(after, -1);
    expected += wireOf(after);
    std::string got;
    while (got.size() < expected.size()) {
        const std::string piece =
            peer.receive(std::min<std::size_t>(4096, expected.size() - got.size()));
        if (piece.empty()) break;
        got += piece;
    }
    EXPECT_TRUE(got == expected) << got.size() << " of " << expected.size();
}

TEST(OwadClient, SendAndWaitEndsAtItsTimeLimit)
{
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({17});
    RawSocket peer = connectRaw(end, listener);
    EXPECT_FALSE(end.client->sendPacketAndWait(makePacket(8, {"a"}), -1, 17, 0));
    EXPECT_FALSE(end.client->sendPacketAndWait(makePacket(8, {"b"}), -1, 17, 50));
    EXPECT_EQ(peer.receive(14), "<8,a>\r\n<8,b>\r\n");
}

TEST(OwadClient, DestructionEndsTheThread)
{
    LoopbackServer server({8});
    const std::set<std::string> before = threadIds();
    {
        ClientEnd end({7});
        end.client->start("127.0.0.1", server.port);
        ASSERT_TRUE(end.awaitEvents(1));
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return server.server->connected().size() == 1; }));
        EXPECT_FALSE(onlyThreadsOf(before));
    }
    // The ended thread may take a moment to leave the system.
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return onlyThreadsOf(before); }));
    ASSERT_TRUE(server.awaitDisconnections(1));
    // Destroyed before its thread was ready.
    const std::set<std::string> beforeQuick = threadIds();
    {
        ows::OwadClient quick;
    }
    EXPECT_TRUE(win::pumpMessagesUntil([&] { return onlyThreadsOf(beforeQuick); }));
}

TEST(OwadClient, SocketErrorsAsConnectionReasons)
{
    const struct {
        int wsa;
        CommDoor::ErrorCodes code;
    } cases[] = {{0, CommDoor::NoError},
                 {10024, CommDoor::TooManySockets},
                 {10048, CommDoor::AddressInUse},
                 {10049, CommDoor::AddressNotAvailable},
                 {10050, CommDoor::NetworkUnreachable},
                 {10051, CommDoor::NetworkUnreachable},
                 {10053, CommDoor::ConnectionBroken},
                 {10054, CommDoor::ConnectionBroken},
                 {10061, CommDoor::ConnectionRefused},
                 {10060, CommDoor::HostUnreachable},
                 {10064, CommDoor::HostUnreachable},
                 {10065, CommDoor::HostUnreachable},
                 {11001, CommDoor::HostNotFound},
                 {10035, CommDoor::OtherError},
                 {10062, CommDoor::OtherError}};
    for (const auto& c : cases) EXPECT_EQ(ows::OwadClient::errorCodeOf(c.wsa), c.code) << c.wsa;
}

namespace {

// The test thread watches its own sockets while it lives: its clients read
// them themselves, the receive thread no longer between.
struct OwnSockets {
    OwnSockets() { win::watchSocketsOnThisThread(); }
    ~OwnSockets() { win::watchSocketsOnThisThread(false); }
};

}  // namespace

// A client whose thread watches its own sockets reads its socket there: a
// burst of many queues' worth arrives whole and in order (reading stops at
// the queue's limit and goes on as the client takes), the close after it, and
// the next connection is read the same way.
TEST(OwadClient, AThreadWatchingItsSocketsReadsThemItself)
{
    OwnSockets own;
    ASSERT_TRUE(win::watchesSocketsOnThisThread());
    const int kCount = 5000;
    LogCapture log("NetLink");
    RawSocket listener = RawSocket::listenOn();
    ClientEnd end({7});
    {
        RawSocket peer = connectRaw(end, listener);
        {
            Sender sender(peer, burstOf(0, kCount));
            ASSERT_TRUE(end.awaitPackets(kCount));
        }
        EXPECT_TRUE(end.coder->packets() == numbered(kCount));
        ASSERT_TRUE(peer.sendAll(burstOf(kCount, 3)));
    }
    ASSERT_TRUE(end.awaitEvents(2));
    EXPECT_EQ(end.coder->count(), std::size_t(kCount + 3));
    EXPECT_EQ(end.last(), (Event{'c', false, CommDoor::NoError, {}}));

    end.client->start("127.0.0.1", listener.port());
    RawSocket again = listener.accept();
    ASSERT_TRUE(end.awaitEvents(3));
    ASSERT_TRUE(again.sendAll("<7,next>\r\n"));
    ASSERT_TRUE(end.awaitPackets(kCount + 4));
    EXPECT_EQ(end.coder->packets().back(), (PacketValue{7, {"next"}}));
    oadi::StPacket hello = makePacket(8, {"test", "1.0"});
    end.client->sendPacket(hello, -1);
    const std::string wire = wireOf(hello);
    EXPECT_EQ(again.receive(wire.size()), wire);
    EXPECT_TRUE(log.messages(log4cplus::ERROR_LOG_LEVEL).empty());
}
