#pragma once

// Plain POSIX TCP sockets on 127.0.0.1 for tests: the independent peer of the
// platform's sockets and of the transport. Every wait has a real-time limit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>

namespace testsupport {

class RawSocket {
public:
    using Limit = std::chrono::milliseconds;
    static constexpr Limit kLimit = std::chrono::seconds(10);

    RawSocket() = default;
    explicit RawSocket(int fd) : _fd(fd) {}
    ~RawSocket() { close(); }
    RawSocket(RawSocket&& o) noexcept : _fd(std::exchange(o._fd, -1)) {}
    RawSocket& operator=(RawSocket&& o) noexcept
    {
        if (this != &o) {
            close();
            _fd = std::exchange(o._fd, -1);
        }
        return *this;
    }

    int fd() const { return _fd; }
    bool valid() const { return _fd >= 0; }

    // A blocking connection to 127.0.0.1:port; a receive buffer of
    // `receiveBuffer` bytes when not 0 (set before connecting, so it holds).
    static RawSocket connectTo(unsigned short port, int receiveBuffer = 0)
    {
        RawSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (receiveBuffer)
            ::setsockopt(s._fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const sockaddr_in a = loopback(port);
        if (::connect(s._fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) s.close();
        return s;
    }
    // Listening on 127.0.0.1 on an ephemeral port; accepted sockets get a
    // receive buffer of `receiveBuffer` bytes when not 0.
    static RawSocket listenOn(int receiveBuffer = 0)
    {
        RawSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (receiveBuffer)
            ::setsockopt(s._fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        const sockaddr_in a = loopback(0);
        if (::bind(s._fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(s._fd, 8) != 0)
            s.close();
        return s;
    }
    // A port of 127.0.0.1 where nothing listens (bound and closed again).
    static unsigned short unusedPort()
    {
        RawSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in a = loopback(0);
        ::bind(s._fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
        return s.port();
    }

    unsigned short port() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }

    RawSocket accept(Limit limit = kLimit) const
    {
        if (!ready(POLLIN, limit)) return RawSocket();
        return RawSocket(::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC));
    }

    void setNoDelay() const
    {
        const int one = 1;
        ::setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    // Sends every byte; false on an error or when the peer takes nothing
    // within the limit.
    bool sendAll(const std::string& bytes, Limit limit = kLimit) const
    {
        for (std::size_t at = 0; at < bytes.size();) {
            if (!ready(POLLOUT, limit)) return false;
            const ssize_t n = ::send(_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += static_cast<std::size_t>(n);
        }
        return true;
    }

    // What arrives until `n` bytes came, the peer closed or the limit passed.
    std::string receive(std::size_t n, Limit limit = kLimit) const
    {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[65536];
        while (out.size() < n) {
            const auto left =
                std::chrono::duration_cast<Limit>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ready(POLLIN, left)) break;
            const ssize_t got =
                ::recv(_fd, buffer, std::min(sizeof buffer, n - out.size()), MSG_DONTWAIT);
            if (got <= 0) break;
            out.append(buffer, static_cast<std::size_t>(got));
        }
        return out;
    }
    // Reads until the peer closes (true) or the limit passes; the bytes read
    // meanwhile go to `rest`.
    bool waitClosed(Limit limit = kLimit, std::string* rest = nullptr) const
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[65536];
        for (;;) {
            const auto left = std::max(Limit(0), std::chrono::duration_cast<Limit>(
                                                     deadline - std::chrono::steady_clock::now()));
            if (!ready(POLLIN, left)) return false;
            const ssize_t got = ::recv(_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got == 0) return true;
            if (got < 0) return errno == ECONNRESET;
            if (rest) rest->append(buffer, static_cast<std::size_t>(got));
        }
    }

    // Ends the connection with a reset instead of an orderly close.
    void reset()
    {
        const linger l{1, 0};
        ::setsockopt(_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        close();
    }
    void shutdownWrite() const { ::shutdown(_fd, SHUT_WR); }
    void close()
    {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }

private:
    static sockaddr_in loopback(unsigned short port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }
    bool ready(short events, Limit limit) const
    {
        pollfd p{_fd, events, 0};
        return ::poll(&p, 1, static_cast<int>(limit.count())) > 0;
    }

    int _fd = -1;
};

}  // namespace testsupport
