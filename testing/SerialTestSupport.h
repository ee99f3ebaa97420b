#pragma once

// Serial lines for tests: a pseudo-terminal pair whose slave a port opens and
// whose master the test (or a simulator) plays, and whole transfers through an
// Rs232 port and its events. Tests that include this link Portlib.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/portlib/Rs232.h"
#include "platform/win/Sync.h"

namespace testsupport {

class PtyPair {
public:
    PtyPair()
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&_master, &slave, name, nullptr, nullptr) != 0) return;
        termios t{};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);  // no echo or line editing before the port's own settings
        ::tcsetattr(slave, TCSANOW, &t);
        ::fcntl(_master, F_SETFL, ::fcntl(_master, F_GETFL) | O_NONBLOCK);
        _slave = slave;  // held open, so that the master never sees a hang-up between opens
        _slavePath = name;
    }
    ~PtyPair()
    {
        closeMaster();
        if (_slave >= 0) ::close(_slave);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return _master >= 0 && !_slavePath.empty(); }
    int master() const { return _master; }
    const std::string& slavePath() const { return _slavePath; }

    void write(const std::vector<unsigned char>& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(_master, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                waitFor(POLLOUT);
        }
    }
    // Reads until `count` bytes came (blocking on poll without limit).
    std::vector<unsigned char> read(std::size_t count) const
    {
        std::vector<unsigned char> bytes(count);
        std::size_t done = 0;
        while (done < count) {
            const ssize_t n = ::read(_master, bytes.data() + done, count - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                waitFor(POLLIN);
        }
        return bytes;
    }
    // What the master can read now.
    std::vector<unsigned char> readAvailable() const
    {
        std::vector<unsigned char> bytes;
        unsigned char buf[256];
        for (ssize_t n; (n = ::read(_master, buf, sizeof buf)) > 0;)
            bytes.insert(bytes.end(), buf, buf + n);
        return bytes;
    }
    // The line settings of the slave, read on the master.
    termios settings() const
    {
        termios t{};
        ::tcgetattr(_master, &t);
        return t;
    }
    void closeMaster()
    {
        if (_master >= 0) ::close(_master);
        _master = -1;
    }
    void closeSlave()
    {
        if (_slave >= 0) ::close(_slave);
        _slave = -1;
    }

private:
    void waitFor(short events) const
    {
        pollfd p{_master, events, 0};
        ::poll(&p, 1, -1);
    }

    int _master = -1;
    int _slave = -1;
    std::string _slavePath;
};

// Writes every byte through the port, waiting on its writer event.
inline void sendAll(Rs232& port, const std::vector<unsigned char>& bytes)
{
    const win::HANDLE writer = port.createWriterEvent();
    bool pending = false;
    port.send(bytes.data(), static_cast<unsigned long>(bytes.size()), pending);
    unsigned long count = 0;
    while (pending && !port.isOverlappedWritingOpGood(count))
        win::WaitForSingleObject(writer, win::INFINITE);
}

// Reads `count` bytes through the port, waiting on its reader event without
// limit.
inline std::vector<unsigned char> receiveAll(Rs232& port, std::size_t count)
{
    const win::HANDLE reader = port.createReaderEvent();
    std::vector<unsigned char> bytes(count);
    bool pending = false;
    port.receive(bytes.data(), static_cast<unsigned long>(count), pending);
    unsigned long done = 0;
    while (pending && !port.isOverlappedReadingOpGood(done))
        win::WaitForSingleObject(reader, win::INFINITE);
    return bytes;
}

}  // namespace testsupport
