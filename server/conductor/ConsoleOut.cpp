#include "server/conductor/ConsoleOut.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace conductor {

namespace {

// std::cout's own buffer, before anything took the stream over.
std::streambuf* const g_stdoutBuffer = std::cout.rdbuf();

}  // namespace

ConsoleOut::ConsoleOut(int fd) : _fd(fd)
{
    follow();
}

void ConsoleOut::follow()
{
    struct stat st {};
    if (::fstat(_fd, &st) != 0) st = {};
    if (st.st_dev == _dev && st.st_ino == _ino && st.st_mode == _mode) return;
    if (_ownFd >= 0) ::close(_ownFd);
    _ownFd = -1;
    _dev = st.st_dev;
    _ino = st.st_ino;
    _mode = st.st_mode;
    _socket = S_ISSOCK(st.st_mode);
    // A pipe gets a description of its own, so that not waiting changes
    // nothing for the other writers of the same pipe.
    if (S_ISFIFO(st.st_mode))
        _ownFd = ::open(("/proc/self/fd/" + std::to_string(_fd)).c_str(),
                        O_WRONLY | O_NONBLOCK | O_CLOEXEC);
}

ConsoleOut::~ConsoleOut()
{
    destructorImpl();
}

void ConsoleOut::close()
{
    if (_ownFd >= 0) ::close(_ownFd);
    _ownFd = -1;
    closed = true;
}

bool ConsoleOut::writeAll(const std::string& text)
{
    follow();
    const int fd = _ownFd >= 0 ? _ownFd : _fd;
    const auto put = [&](const char* data, std::size_t size) {
        for (;;) {
            const ssize_t n = _socket ? ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                      : ::write(fd, data, size);
            if (n >= 0 || errno != EINTR) return n;
        }
    };
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = put(text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // A line cut by a full buffer is ended, so that the next one starts
        // on a line of its own (a pipe takes a short line whole or not at all).
        if (done > 0) put("\n", 1);
        return done > 0;
    }
    return true;
}

void ConsoleOut::append(const log4cplus::spi::InternalLoggingEvent& event)
{
    const std::string& text = formatEvent(event);
    if (std::cout.rdbuf() != g_stdoutBuffer) {
        // The console window holds the stream.
        std::cout << text;
        std::cout.flush();
        return;
    }
    if (_dropped == 0) {
        if (!writeAll(text)) ++_dropped;
        return;
    }
    // The count goes with the next line that fits along with it.
    if (writeAll(std::to_string(_dropped) + " console lines lost: the output was full\n" + text))
        _dropped = 0;
    else
        ++_dropped;
}

}  // namespace conductor
