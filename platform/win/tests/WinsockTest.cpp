#include "platform/win/Winsock.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/timekeep/Clock.h"
#include "platform/win/Sync.h"
#include "platform/win/Window.h"
#include "testing/SocketTestSupport.h"
#include "testing/WinTestSupport.h"

using testsupport::RawSocket;
using testsupport::RecordingWindow;

namespace {

constexpr win::UINT kSocketMessage = win::WM_APP + 1;

struct SocketEvent {
    unsigned event;
    unsigned error;
    bool operator==(const SocketEvent& o) const { return event == o.event && error == o.error; }
};

std::ostream& operator<<(std::ostream& os, const SocketEvent& e)
{
    return os << "event " << e.event << " error " << e.error;
}

// The socket events the window received for one socket, in order.
// The loopback address at a port.
win::SOCKADDR_IN loopback(unsigned short port)
{
    win::SOCKADDR_IN a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    return a;
}

std::vector<SocketEvent> eventsOf(const RecordingWindow& w, win::SOCKET s)
{
    std::vector<SocketEvent> out;
    for (const auto& m : w.messages())
        if (m.message == kSocketMessage && m.wParam == s)
            out.push_back({win::WSAGETSELECTEVENT(m.lParam), win::WSAGETSELECTERROR(m.lParam)});
    return out;
}

std::size_t countOf(const RecordingWindow& w, win::SOCKET s, unsigned event)
{
    std::size_t n = 0;
    for (const auto& e : eventsOf(w, s)) n += e.event == event;
    return n;
}

// Every case twice: the sockets watched by the layer's poll thread, and by
// the thread of their window itself.
struct WinsockFixture : ::testing::TestWithParam<bool> {
    WinsockFixture()
    {
        EXPECT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
        win::watchSocketsOnThisThread(GetParam());
    }
    ~WinsockFixture() override
    {
        win::WSACleanup();
        win::watchSocketsOnThisThread(false);
    }

    // A selected listening socket on 127.0.0.1; its port in `port`.
    win::SOCKET listener(long mask)
    {
        const win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_EQ(win::WSAAsyncSelect(s, window.hwnd(), kSocketMessage, mask), 0);
        win::SOCKADDR_IN a = loopback(0);
        EXPECT_EQ(win::bind(s, reinterpret_cast<win::SOCKADDR*>(&a), sizeof a), 0);
        EXPECT_EQ(win::listen(s, 4), 0);
        int n = sizeof a;
        win::getsockname(s, reinterpret_cast<win::SOCKADDR*>(&a), &n);
        port = ntohs(a.sin_port);
        return s;
    }
    // A connection accepted from `listening` once FD_ACCEPT number `n` came.
    win::SOCKET acceptNth(win::SOCKET listening, std::size_t n)
    {
        EXPECT_TRUE(win::pumpMessagesUntil(
            [&] { return countOf(window, listening, win::FD_ACCEPT) >= n; }));
        return win::accept(listening, nullptr, nullptr);
    }
    bool pumpUntil(win::SOCKET s, unsigned event, std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return countOf(window, s, event) >= n; });
    }

    win::WSADATA data;
    RecordingWindow window;
    unsigned short port = 0;
};

const long kAll = win::FD_READ | win::FD_WRITE | win::FD_ACCEPT | win::FD_CONNECT | win::FD_CLOSE;

// A new socket selected for every event on `window`, connecting to `port`
// on the loopback.
void connectSelected(const RecordingWindow& window, unsigned short port, win::SOCKET& s)
{
    s = win::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(win::WSAAsyncSelect(s, window.hwnd(), kSocketMessage, kAll), 0);
    win::SOCKADDR_IN a = loopback(port);
    win::connect(s, reinterpret_cast<win::SOCKADDR*>(&a), sizeof a);
}

}  // namespace

using Winsock = WinsockFixture;

// One FD_READ per recv while data remains; the close after the data comes
// once it was read, and accepted sockets share the listener's selection.
TEST_P(Winsock, ReadIsPostedOncePerReceiveAndCloseAfterTheData)
{
    const win::SOCKET listening = listener(kAll);
    RawSocket peer = RawSocket::connectTo(port);
    const win::SOCKET s = acceptNth(listening, 1);
    ASSERT_NE(s, win::INVALID_SOCKET);
    ASSERT_TRUE(peer.sendAll(std::string(1000, 'r')));
    peer.close();
    std::string read;
    for (std::size_t k = 1; k <= 10; ++k) {
        ASSERT_TRUE(pumpUntil(s, win::FD_READ, k));
        EXPECT_EQ(countOf(window, s, win::FD_CLOSE), 0u) << "before read " << k;
        char buffer[100];
        const int n = win::recv(s, buffer, sizeof buffer, 0);
        ASSERT_EQ(n, 100);
        read.append(buffer, 100);
    }
    ASSERT_TRUE(pumpUntil(s, win::FD_CLOSE, 1));
    EXPECT_EQ(read, std::string(1000, 'r'));
    EXPECT_EQ(countOf(window, s, win::FD_WRITE), 1u);
    EXPECT_EQ(eventsOf(window, s).back(), (SocketEvent{win::FD_CLOSE, 0}));
    EXPECT_EQ(countOf(window, s, win::FD_READ), 10u);
    char byte;
    EXPECT_EQ(win::recv(s, &byte, 1, 0), 0);
    EXPECT_EQ(win::closesocket(s), 0);
    EXPECT_EQ(win::closesocket(s), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAENOTSOCK);
    win::closesocket(listening);
}

TEST_P(Winsock, ResetClosesWithItsError)
{
    const win::SOCKET listening = listener(kAll);
    RawSocket peer = RawSocket::connectTo(port);
    const win::SOCKET s = acceptNth(listening, 1);
    peer.reset();
    ASSERT_TRUE(pumpUntil(s, win::FD_CLOSE, 1));
    EXPECT_EQ(eventsOf(window, s).back(), (SocketEvent{win::FD_CLOSE, 10054}));
    win::closesocket(s);
    win::closesocket(listening);
}

// FD_ACCEPT comes again after each accept while connections wait.
TEST_P(Winsock, AcceptIsPostedOncePerAccept)
{
    const win::SOCKET listening = listener(win::FD_ACCEPT | win::FD_READ);
    RawSocket first = RawSocket::connectTo(port);
    RawSocket second = RawSocket::connectTo(port);
    const win::SOCKET a = acceptNth(listening, 1);
    const win::SOCKET b = acceptNth(listening, 2);
    ASSERT_NE(a, win::INVALID_SOCKET);
    ASSERT_NE(b, win::INVALID_SOCKET);
    // A fence: the third connection's FD_ACCEPT follows the one of the
    // second accept, so no other FD_ACCEPT can still be on its way.
    RawSocket third = RawSocket::connectTo(port);
    const win::SOCKET c = acceptNth(listening, 3);
    ASSERT_NE(c, win::INVALID_SOCKET);
    ASSERT_TRUE(second.sendAll("x"));
    ASSERT_TRUE(pumpUntil(b, win::FD_READ, 1));
    EXPECT_EQ(countOf(window, listening, win::FD_ACCEPT), 3u);
    EXPECT_EQ(win::accept(listening, nullptr, nullptr), win::INVALID_SOCKET);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAEWOULDBLOCK);
    for (win::SOCKET s : {a, b, c, listening}) win::closesocket(s);
}

// A listening socket closed while a call on another thread still runs on it
// (a blocking accept holds it) takes no connection from the close on, and the
// call ends.
TEST_P(Winsock, AClosedListenerRefusesConnectionsWhileACallStillRunsOnIt)
{
    const win::SOCKET listening = win::socket(AF_INET, SOCK_STREAM, 0);
    win::SOCKADDR_IN a = loopback(0);
    ASSERT_EQ(win::bind(listening, reinterpret_cast<win::SOCKADDR*>(&a), sizeof a), 0);
    ASSERT_EQ(win::listen(listening, 4), 0);
    int n = sizeof a;
    win::getsockname(listening, reinterpret_cast<win::SOCKADDR*>(&a), &n);
    port = ntohs(a.sin_port);

    std::atomic<pid_t> thread{0};
    win::SOCKET accepted = 0;
    std::thread t([&] {
        thread = static_cast<pid_t>(::syscall(SYS_gettid));
        accepted = win::accept(listening, nullptr, nullptr);
    });
    // Until the thread waits inside accept (its current system call).
    const auto waiting = [&] {
        if (!thread) return false;
        std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
        long call = -1;
        return in >> call && call == SYS_accept4;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!waiting() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(waiting());

    EXPECT_EQ(win::closesocket(listening), 0);
    EXPECT_FALSE(RawSocket::connectTo(port).valid());
    t.join();
    EXPECT_EQ(accepted, win::INVALID_SOCKET);
}

TEST_P(Winsock, ConnectReportsItsOutcomeOnce)
{
    RawSocket server = RawSocket::listenOn();
    const unsigned short nowhere = RawSocket::unusedPort();
    struct Case {
        unsigned short port;
        unsigned error;
    } cases[] = {{server.port(), 0}, {nowhere, 10061}};
    for (const Case& c : cases) {
        const win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(win::WSAAsyncSelect(s, window.hwnd(), kSocketMessage, kAll), 0);
        win::SOCKADDR_IN a = loopback(c.port);
        EXPECT_EQ(win::connect(s, reinterpret_cast<win::SOCKADDR*>(&a), sizeof a),
                  win::SOCKET_ERROR);
        EXPECT_EQ(win::WSAGetLastError(), win::WSAEWOULDBLOCK);
        ASSERT_TRUE(pumpUntil(s, win::FD_CONNECT, 1));
        if (c.error == 0) {
            ASSERT_TRUE(pumpUntil(s, win::FD_WRITE, 1));
            const std::vector<SocketEvent> expected = {{win::FD_CONNECT, 0}, {win::FD_WRITE, 0}};
            EXPECT_EQ(eventsOf(window, s), expected);
        } else {
            EXPECT_EQ(eventsOf(window, s), (std::vector<SocketEvent>{{win::FD_CONNECT, c.error}}));
        }
        win::closesocket(s);
    }
}

// FD_WRITE comes back once a send that found the socket full can go on.
TEST_P(Winsock, WriteIsPostedAgainAfterAFullSocket)
{
    RawSocket server = RawSocket::listenOn(4096);
    win::SOCKET s = win::INVALID_SOCKET;
    ASSERT_NO_FATAL_FAILURE(connectSelected(window, server.port(), s));
    RawSocket peer = server.accept();
    ASSERT_TRUE(pumpUntil(s, win::FD_WRITE, 1));
    const std::string chunk(65536, 'w');
    std::size_t sent = 0;
    for (;;) {
        const int n = win::send(s, chunk.data(), static_cast<int>(chunk.size()), 0);
        if (n < 0) break;
        sent += static_cast<std::size_t>(n);
        ASSERT_LT(sent, std::size_t(1) << 30);
    }
    EXPECT_EQ(win::WSAGetLastError(), win::WSAEWOULDBLOCK);
    EXPECT_EQ(countOf(window, s, win::FD_WRITE), 1u);
    EXPECT_EQ(peer.receive(sent).size(), sent);
    ASSERT_TRUE(pumpUntil(s, win::FD_WRITE, 2));
    win::closesocket(s);
}

// More sockets readable at once than one look at the poll set takes: each
// gets one FD_READ per receive, also when the receive runs on another thread;
// sockets closed with their data unread get nothing more, and the sockets
// made after them (the same descriptors, likely) only their own events.
TEST_P(Winsock, ManySocketsReadableAtOnceEachGetOneReadPerReceive)
{
    const int kSockets = 150;
    const win::SOCKET listening = listener(kAll);
    std::vector<RawSocket> peers;
    std::vector<win::SOCKET> sockets;
    for (int i = 0; i < kSockets; ++i) {
        peers.push_back(RawSocket::connectTo(port));
        sockets.push_back(acceptNth(listening, sockets.size() + 1));
        ASSERT_NE(sockets.back(), win::INVALID_SOCKET);
    }
    for (RawSocket& p : peers) ASSERT_TRUE(p.sendAll("ab"));
    auto all = [&](std::size_t n) {
        return win::pumpMessagesUntil([&] {
            for (const win::SOCKET s : sockets)
                if (countOf(window, s, win::FD_READ) < n) return false;
            return true;
        });
    };
    ASSERT_TRUE(all(1));
    // One byte each from another thread: the byte left posts the next read.
    std::thread reader([&] {
        for (const win::SOCKET s : sockets) {
            char byte;
            EXPECT_EQ(win::recv(s, &byte, 1, 0), 1);
        }
    });
    reader.join();
    ASSERT_TRUE(all(2));
    // The rest: nothing left, the poll set watches again.
    for (int i = 0; i < kSockets; ++i) {
        char byte;
        ASSERT_EQ(win::recv(sockets[i], &byte, 1, 0), 1) << i;
        EXPECT_EQ(byte, 'b');
    }
    // Half closed here with data on its way; new connections take their place.
    for (int i = 0; i < kSockets; i += 2) EXPECT_EQ(win::closesocket(sockets[i]), 0);
    for (int i = 0; i < kSockets; i += 2) ASSERT_TRUE(peers[i].sendAll("c"));
    std::vector<win::SOCKET> later;
    std::vector<RawSocket> laterPeers;
    for (int i = 0; i < kSockets / 2; ++i) {
        laterPeers.push_back(RawSocket::connectTo(port));
        later.push_back(acceptNth(listening, kSockets + later.size() + 1));
    }
    for (int i = 1; i < kSockets; i += 2) ASSERT_TRUE(peers[i].sendAll("c"));
    for (RawSocket& p : laterPeers) ASSERT_TRUE(p.sendAll("d"));
    ASSERT_TRUE(win::pumpMessagesUntil([&] {
        for (int i = 1; i < kSockets; i += 2)
            if (countOf(window, sockets[i], win::FD_READ) < 3) return false;
        for (const win::SOCKET s : later)
            if (countOf(window, s, win::FD_READ) < 1) return false;
        return true;
    }));
    for (int i = 0; i < kSockets; ++i)
        EXPECT_EQ(countOf(window, sockets[i], win::FD_READ), i % 2 ? 3u : 2u) << i;
    for (const win::SOCKET s : later) {
        EXPECT_EQ(countOf(window, s, win::FD_READ), 1u);
        EXPECT_EQ(countOf(window, s, win::FD_CLOSE), 0u);
        win::closesocket(s);
    }
    for (int i = 1; i < kSockets; i += 2) win::closesocket(sockets[i]);
    win::closesocket(listening);
}

INSTANTIATE_TEST_SUITE_P(Watchers, Winsock, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OwnThread" : "PollThread";
                         });

TEST(WinsockLayer, StartupNamesAndErrors)
{
    win::WSADATA data;
    EXPECT_EQ(win::WSAStartup(win::MAKEWORD(1, 1), &data), win::WSAVERNOTSUPPORTED);
    EXPECT_EQ(win::WSACleanup(), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSANOTINITIALISED);
    EXPECT_EQ(win::socket(AF_INET, SOCK_STREAM, 0), win::INVALID_SOCKET);
    EXPECT_EQ(win::WSAGetLastError(), 10093);

    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
    EXPECT_EQ(data.wVersion, win::MAKEWORD(2, 0));
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 2), &data), 0);
    const win::HOSTENT* host = win::gethostbyname("localhost");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->h_addr_list[0], nullptr);
    in_addr address;
    std::memcpy(&address, host->h_addr_list[0], sizeof address);
    EXPECT_EQ(address.s_addr, inet_addr("127.0.0.1"));
    EXPECT_EQ(win::gethostbyname("no-such-host.invalid"), nullptr);
    EXPECT_EQ(win::WSAGetLastError(), 11001);

    // The last release closes what is left open.
    const win::SOCKET s = win::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, win::INVALID_SOCKET);
    EXPECT_EQ(win::WSACleanup(), 0);
    EXPECT_EQ(win::WSACleanup(), 0);
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
    EXPECT_EQ(win::closesocket(s), win::SOCKET_ERROR);
    EXPECT_EQ(win::WSAGetLastError(), win::WSAENOTSOCK);
    EXPECT_EQ(win::WSACleanup(), 0);

    const struct {
        int posix;
        int wsa;
    } errors[] = {{ECONNREFUSED, 10061},
                  {ECONNRESET, 10054},
                  {EWOULDBLOCK, 10035},
                  {EADDRINUSE, 10048},
                  {ETIMEDOUT, 10060},
                  {EHOSTUNREACH, 10065},
                  {ENETUNREACH, 10051},
                  {EMFILE, 10024},
                  {ECONNABORTED, 10053},
                  {ENETDOWN, 10050},
                  {EADDRNOTAVAIL, 10049},
                  {EHOSTDOWN, 10064},
                  {ENOBUFS, 10055},
                  {ENOTCONN, 10057},
                  {EINPROGRESS, 10036},
                  {EINVAL, 10022},
                  {0, 0}};
    for (const auto& e : errors) EXPECT_EQ(win::wsaErrorFromErrno(e.posix), e.wsa) << e.posix;
}

// A thread that watches its own sockets: its wait for messages ends at its
// deadline on a manual clock (a wait that the clock counts), and before it
// once its socket has data; a socket it left selected is closed later from
// another thread.
TEST(WinsockOwnThread, WaitForMessagesEndsAtItsDeadlineOrWithTheSocket)
{
    timekeep::ManualClock clock(1000.0);
    win::WSADATA data;
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
    RawSocket server = RawSocket::listenOn();
    win::SOCKET s = win::INVALID_SOCKET;
    win::DWORD byClock = 0, bySocket = 0;
    std::vector<SocketEvent> events;
    std::thread owner([&] {
        win::watchSocketsOnThisThread();
        RecordingWindow window;
        ASSERT_NO_FATAL_FAILURE(connectSelected(window, server.port(), s));
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return countOf(window, s, win::FD_WRITE) >= 1; }));
        byClock = win::MsgWaitForMultipleObjects(0, nullptr, 0, 50, win::QS_ALLINPUT);
        bySocket = win::MsgWaitForMultipleObjects(0, nullptr, 0, 50, win::QS_ALLINPUT);
        win::pumpMessages();
        events = eventsOf(window, s);
    });
    RawSocket peer = server.accept();
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(1050), std::chrono::seconds(10)));
    clock.advance(50);
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(1100), std::chrono::seconds(10)));
    ASSERT_TRUE(peer.sendAll("x"));
    owner.join();
    EXPECT_EQ(byClock, win::WAIT_TIMEOUT);
    EXPECT_EQ(bySocket, win::WAIT_OBJECT_0);
    EXPECT_EQ(events, (std::vector<SocketEvent>{
                          {win::FD_CONNECT, 0}, {win::FD_WRITE, 0}, {win::FD_READ, 0}}));
    EXPECT_EQ(clock.nowMs(), 1050.0);
    EXPECT_EQ(win::closesocket(s), 0);
    EXPECT_EQ(win::WSACleanup(), 0);
}

// A thread that watches its own sockets and leaves an FD_READ unread (its
// queue full): more data brings no other FD_READ and does not keep the thread
// busy (it sleeps in its wait); the recv brings the next one for what comes
// after it.
TEST(WinsockOwnThread, UnreadDataBringsNoOtherReadAndLeavesTheThreadAsleep)
{
    timekeep::ManualClock clock(1000.0);
    win::WSADATA data;
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
    RawSocket server = RawSocket::listenOn();
    std::atomic<pid_t> thread{0};
    std::atomic<bool> readOnce{false};
    const win::HANDLE more = win::CreateEvent(true, false);
    std::size_t readsUnread = 0, readsAfter = 0;
    std::string first, second;
    std::thread owner([&] {
        thread = static_cast<pid_t>(::syscall(SYS_gettid));
        win::watchSocketsOnThisThread();
        RecordingWindow window;
        win::SOCKET s = win::INVALID_SOCKET;
        ASSERT_NO_FATAL_FAILURE(connectSelected(window, server.port(), s));
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return countOf(window, s, win::FD_READ) >= 1; }));
        readOnce = true;
        // Left unread meanwhile; the test's thread sends more, then ends the wait.
        win::MsgWaitForMultipleObjects(0, nullptr, 0, 50, win::QS_ALLINPUT);
        win::pumpMessages();
        readsUnread = countOf(window, s, win::FD_READ);
        char buffer[16];
        const int n = win::recv(s, buffer, sizeof buffer, 0);
        if (n > 0) first.assign(buffer, static_cast<std::size_t>(n));
        win::SetEvent(more);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return countOf(window, s, win::FD_READ) >= 2; }));
        readsAfter = countOf(window, s, win::FD_READ);
        const int m = win::recv(s, buffer, sizeof buffer, 0);
        if (m > 0) second.assign(buffer, static_cast<std::size_t>(m));
        EXPECT_EQ(win::closesocket(s), 0);
    });
    // Every one of many looks finds the thread inside its poll: a thread kept
    // busy by the unread socket would be seen running.
    const auto asleep = [&] {
        for (int i = 0; i < 50; ++i) {
            std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
            long call = -1;
            if (!(in >> call) || (call != SYS_epoll_wait && call != SYS_epoll_pwait)) return false;
        }
        return true;
    };
    const auto asleepSoon = [&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!asleep() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return asleep();
    };
    RawSocket peer = server.accept();
    ASSERT_TRUE(peer.sendAll("a"));
    ASSERT_TRUE(timekeep::Clock::instance().awaitWaitFor(timekeep::fromMs(1050), std::chrono::seconds(10)));
    EXPECT_TRUE(readOnce);
    EXPECT_TRUE(asleepSoon());
    ASSERT_TRUE(peer.sendAll("b"));
    EXPECT_TRUE(asleepSoon());
    clock.advance(50);
    EXPECT_EQ(win::WaitForSingleObject(more, 10000), win::WAIT_OBJECT_0);
    ASSERT_TRUE(peer.sendAll("c"));
    owner.join();
    EXPECT_EQ(readsUnread, 1u);
    EXPECT_EQ(first, "ab");
    EXPECT_EQ(readsAfter, 2u);
    EXPECT_EQ(second, "c");
    win::CloseHandle(more);
    EXPECT_EQ(win::WSACleanup(), 0);
}

// A thread that watches its own sockets and whose queue never empties (each
// message taken posts the next): its socket's data still comes through, by
// PeekMessage and by GetMessage, within a bounded number of messages taken.
TEST(WinsockOwnThread, QueueThatNeverEmptiesDoesNotStarveTheSocket)
{
    constexpr win::UINT kSelfMessage = win::WM_APP + 2;
    constexpr int kMostTakes = 64;
    win::WSADATA data;
    ASSERT_EQ(win::WSAStartup(win::MAKEWORD(2, 0), &data), 0);
    RawSocket server = RawSocket::listenOn();
    for (const bool byGet : {false, true}) {
        SCOPED_TRACE(byGet ? "GetMessage" : "PeekMessage");
        int takes = -1;
        std::thread owner([&] {
            win::watchSocketsOnThisThread();
            RecordingWindow window;
            win::SOCKET s = win::INVALID_SOCKET;
            ASSERT_NO_FATAL_FAILURE(connectSelected(window, server.port(), s));
            ASSERT_TRUE(win::pumpMessagesUntil([&] { return countOf(window, s, win::FD_WRITE) >= 1; }));
            RawSocket peer = server.accept();
            ASSERT_TRUE(peer.sendAll("x"));
            win::PostMessage(window.hwnd(), kSelfMessage, 0, 0);
            for (int i = 0; i < kMostTakes && takes < 0; ++i) {
                win::MSG msg;
                if (byGet) {
                    ASSERT_GT(win::GetMessage(&msg, nullptr, 0, 0), 0);
                } else {
                    ASSERT_TRUE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE));
                }
                win::DispatchMessage(&msg);
                if (msg.message == kSelfMessage) win::PostMessage(window.hwnd(), kSelfMessage, 0, 0);
                if (countOf(window, s, win::FD_READ) > 0) takes = i;
            }
            EXPECT_EQ(win::closesocket(s), 0);
        });
        owner.join();
        EXPECT_GE(takes, 0);
    }
    EXPECT_EQ(win::WSACleanup(), 0);
}

// The capture of one port's sends: what the connections accepted on it
// send, in order, and their close; not what is received, nor the sends of a
// connection made from here or accepted on another port; none once ended.
TEST_P(Winsock, ACaptureSeesWhatTheConnectionsOfItsPortSend)
{
    struct Seen {
        std::mutex m;
        std::vector<std::pair<win::SOCKET, std::string>> sends;
        std::vector<win::SOCKET> closed;
    } seen;
    const win::SOCKET listening = listener(kAll);
    const unsigned short capturedPort = port;
    win::captureSends(capturedPort, [&seen](win::SOCKET s, const char* data, int size) {
        std::lock_guard<std::mutex> lock(seen.m);
        if (data)
            seen.sends.emplace_back(s, std::string(data, static_cast<std::size_t>(size)));
        else
            seen.closed.push_back(s);
    });
    RawSocket peer = RawSocket::connectTo(capturedPort);
    const win::SOCKET s = acceptNth(listening, 1);
    ASSERT_NE(s, win::INVALID_SOCKET);
    ASSERT_EQ(win::send(s, "<9,2,0>\r\n", 9, 0), 9);
    ASSERT_TRUE(peer.sendAll("<2,2>\r\n"));
    ASSERT_EQ(peer.receive(9), "<9,2,0>\r\n");
    ASSERT_TRUE(pumpUntil(s, win::FD_READ, 1));
    char buffer[16];
    ASSERT_EQ(win::recv(s, buffer, sizeof buffer, 0), 7);

    // Another port's connection, and one made from here.
    const win::SOCKET other = listener(kAll);
    RawSocket otherPeer = RawSocket::connectTo(port);
    const win::SOCKET otherSide = acceptNth(other, 1);
    ASSERT_EQ(win::send(otherSide, "x", 1, 0), 1);
    win::SOCKET outgoing = win::INVALID_SOCKET;
    connectSelected(window, capturedPort, outgoing);
    ASSERT_TRUE(pumpUntil(outgoing, win::FD_CONNECT, 1));
    ASSERT_EQ(win::send(outgoing, "y", 1, 0), 1);

    ASSERT_EQ(win::send(s, "<12,1>\r\n", 8, 0), 8);
    ASSERT_EQ(win::closesocket(s), 0);
    {
        std::lock_guard<std::mutex> lock(seen.m);
        const std::vector<std::pair<win::SOCKET, std::string>> expected = {{s, "<9,2,0>\r\n"}, {s, "<12,1>\r\n"}};
        EXPECT_EQ(seen.sends, expected);
        EXPECT_EQ(seen.closed, std::vector<win::SOCKET>{s});
    }
    win::captureSends(capturedPort, nullptr);
    const win::SOCKET later = acceptNth(listening, 2);
    ASSERT_NE(later, win::INVALID_SOCKET);
    EXPECT_EQ(win::send(later, "z", 1, 0), 1);
    std::lock_guard<std::mutex> lock(seen.m);
    EXPECT_EQ(seen.sends.size(), 2u);
    win::closesocket(outgoing);
    win::closesocket(otherSide);
    win::closesocket(other);
    win::closesocket(later);
    win::closesocket(listening);
}
