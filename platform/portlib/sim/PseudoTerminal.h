#pragma once

// What the simulators behind a pseudo-terminal share: the raw pty pair with a
// non-blocking master and a wake pipe for their server thread, and the line
// settings the host applied, read on the master.

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace simpty {

struct LineSettings {
    unsigned baud = 0;
    unsigned dataBits = 0;
    char parity = 'N';  // 'N', 'E', 'O'
    unsigned stopBits = 1;
};

struct Ends {
    int master = -1;
    int slave = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::string slavePath;
};

// Throws std::runtime_error naming `who` when there is no pty or no pipe.
inline Ends openEnds(const char* who)
{
    Ends e;
    char name[256] = {};
    if (::openpty(&e.master, &e.slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string(who) + ": no pseudo-terminal");
    termios t{};
    ::tcgetattr(e.slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(e.slave, TCSANOW, &t);
    ::fcntl(e.master, F_SETFL, ::fcntl(e.master, F_GETFL) | O_NONBLOCK);
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(e.master);
        ::close(e.slave);
        throw std::runtime_error(std::string(who) + ": no pipe");
    }
    e.wakeRead = fds[0];
    e.wakeWrite = fds[1];
    e.slavePath = name;
    return e;
}

inline void wake(int wakeWrite)
{
    const char one = 1;
    (void)!::write(wakeWrite, &one, 1);
}

inline unsigned baudOf(speed_t s)
{
    static const std::pair<speed_t, unsigned> speeds[] = {
        {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
        {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
    };
    for (const auto& p : speeds)
        if (p.first == s) return p.second;
    return 0;
}

// A pty's master reads the slave's settings; all zero when it cannot.
inline LineSettings lineOf(int master)
{
    LineSettings s;
    termios t{};
    if (master < 0 || ::tcgetattr(master, &t) != 0) return s;
    s.baud = baudOf(::cfgetospeed(&t));
    switch (t.c_cflag & CSIZE) {
        case CS5:
            s.dataBits = 5;
            break;
        case CS6:
            s.dataBits = 6;
            break;
        case CS7:
            s.dataBits = 7;
            break;
        default:
            s.dataBits = 8;
    }
    s.parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
    s.stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    return s;
}

}  // namespace simpty
