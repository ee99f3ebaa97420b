#pragma once

// The server's console: log lines on standard output that never hold the
// server up. A reader that does not keep up (a full pipe or socket) loses
// lines instead; the count of lost lines is written once there is room
// again. While the console window takes the standard output stream, the
// lines go to that stream (as they do whenever std::cout is not the
// process's own).

#include <sys/types.h>

#include <log4cplus/appender.h>

#include <cstddef>
#include <string>

namespace conductor {

class ConsoleOut : public log4cplus::Appender {
public:
    // Writes to the descriptor `fd` (standard output by default).
    explicit ConsoleOut(int fd = 1);
    ~ConsoleOut() override;
    ConsoleOut(const ConsoleOut&) = delete;
    ConsoleOut& operator=(const ConsoleOut&) = delete;

    void close() override;
    // Lines lost to a reader that did not keep up, since the last notice.
    std::size_t dropped() const { return _dropped; }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override;

private:
    // The descriptor's file again (it may have been replaced since).
    void follow();
    // Everything of `text` written, or nothing when it would have to wait.
    bool writeAll(const std::string& text);

    int _fd;            // where lines go
    int _ownFd = -1;    // a non-blocking description of a pipe of `_fd`, when opened
    bool _socket = false;
    // What `_fd` was at the last look.
    dev_t _dev = 0;
    ino_t _ino = 0;
    mode_t _mode = 0;
    std::size_t _dropped = 0;
};

}  // namespace conductor
