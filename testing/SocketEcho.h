#pragma once

// The plain socket reference of the transport's benchmarks: a blocking echo
// on 127.0.0.1 in a thread of its own, TCP_NODELAY on both ends, and a client
// that writes a line and reads it back.

#include <chrono>
#include <string>
#include <thread>

#include "testing/SocketTestSupport.h"

namespace testsupport {

class SocketEcho {
public:
    SocketEcho()
    {
        _echo = std::thread([this] {
            RawSocket peer = _listener.accept();
            peer.setNoDelay();
            char buffer[4096];
            for (;;) {
                const ssize_t n = ::recv(peer.fd(), buffer, sizeof buffer, 0);
                if (n <= 0 ||
                    ::send(peer.fd(), buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                    break;
            }
        });
        _client = RawSocket::connectTo(_listener.port());
        _client.setNoDelay();
    }
    ~SocketEcho()
    {
        _client.close();
        _echo.join();
    }
    SocketEcho(const SocketEcho&) = delete;
    SocketEcho& operator=(const SocketEcho&) = delete;

    // Writes `line` and reads it back: the time it took (us), or -1 when the
    // echo failed.
    double roundTripUs(const std::string& line) const
    {
        char buffer[4096];
        const auto start = std::chrono::steady_clock::now();
        if (::send(_client.fd(), line.data(), line.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(line.size()))
            return -1.0;
        for (std::size_t got = 0; got < line.size();) {
            const ssize_t n = ::recv(_client.fd(), buffer, sizeof buffer, 0);
            if (n <= 0) return -1.0;
            got += static_cast<std::size_t>(n);
        }
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count();
    }

private:
    RawSocket _listener = RawSocket::listenOn();
    RawSocket _client;
    std::thread _echo;
};

}  // namespace testsupport
