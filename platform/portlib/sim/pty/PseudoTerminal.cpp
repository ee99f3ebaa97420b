/*
 * Keeps both ends of a raw pty open and lets one serving thread wait on the master and on a wake
 * pipe together. Other threads ask for a stop or a hang-up by setting a flag and then writing a
 * byte to the pipe; the serving thread closes the master itself, inside read(). The mutex _m
 * guards the master descriptor and the hang-up flag, while _writeLock keeps the descriptor open
 * for the length of a write. Where both are needed, _writeLock is taken first.
 */
#include "platform/portlib/sim/pty/PseudoTerminal.h"

#include <fcntl.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "platform/portlib/Rs232.h"

namespace simpty {

unsigned baudOf(speed_t s)
{
    static const std::pair<speed_t, unsigned> speeds[] = {
        {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
        {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
    };
    for (const auto& p : speeds)
        if (p.first == s) return p.second;
    return 0;
}

PseudoTerminal::PseudoTerminal(const std::string& who, const std::string& comName)
    : _who(who), _comName(comName)
{
    char name[256] = {};
    if (::openpty(&_master, &_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error(who + ": no pseudo-terminal");
    // Raw mode is set before a host opens the slave; otherwise the line discipline would echo and
    // edit the bytes written to the master.
    termios t{};
    ::tcgetattr(_slave, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(_slave, TCSANOW, &t);
    ::fcntl(_master, F_SETFL, ::fcntl(_master, F_GETFL) | O_NONBLOCK);
    int fds[2];
    // Both pipe ends are non-blocking: read() drains the pipe until it is empty, and a wake
    // written to a full pipe returns at once.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        ::close(_master);
        ::close(_slave);
        throw std::runtime_error(who + ": no pipe");
    }
    _wakeRead = fds[0];
    _wakeWrite = fds[1];
    _slavePath = name;
    // The name is bound last, so a constructor that throws leaves no binding behind.
    if (!_comName.empty()) portlib::setPortPath(_comName, _slavePath);
}

PseudoTerminal::~PseudoTerminal()
{
    // The thread polls the descriptors closed below, so it has to be joined first.
    stop();
    if (!_comName.empty()) portlib::setPortPath(_comName, "");
    ::close(_wakeRead);
    ::close(_wakeWrite);
    if (_master >= 0) ::close(_master);
    ::close(_slave);
}

void PseudoTerminal::serve(std::function<void()> loop)
{
    _server = std::thread(std::move(loop));
}

void PseudoTerminal::stop()
{
    // The flag is set before the wake byte, so a loop woken by it finds stopping() true.
    _stopping = true;
    const char one = 1;
    (void)!::write(_wakeWrite, &one, 1);
    // Not joinable when serve() was not called or an earlier stop() has joined, which lets the
    // destructor call stop() again.
    if (_server.joinable()) _server.join();
}

int PseudoTerminal::master() const
{
    std::lock_guard<std::mutex> lock(_m);
    return _master;
}

void PseudoTerminal::hangUpIfAsked()
{
    {
        std::lock_guard<std::mutex> lock(_m);
        if (!_hangUp || _master < 0) return;
    }
    // The block above has released _m by now. write() takes _writeLock and then _m, so holding _m
    // while waiting here could deadlock.
    std::lock_guard<std::mutex> writing(_writeLock);
    std::lock_guard<std::mutex> lock(_m);
    ::close(_master);
    _master = -1;
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance(_who), "line hung up");
    _hungUp.notify_all();
}

std::size_t PseudoTerminal::read(std::uint8_t* buffer, std::size_t size)
{
    hangUpIfAsked();
    const int fd = master();
    // Once hung up, only the wake pipe is polled, without a time limit, until stop() or another
    // wake.
    pollfd p[2] = {{_wakeRead, POLLIN, 0}, {fd, POLLIN, 0}};
    ::poll(p, fd >= 0 ? 2 : 1, -1);
    char drain[16];
    if (p[0].revents)
        while (::read(_wakeRead, drain, sizeof drain) > 0) {
        }
    if (fd < 0) return 0;
    const ssize_t n = ::read(fd, buffer, size);
    if (n > 0) return static_cast<std::size_t>(n);
    // The 10 ms limit paces the loop when the error comes back at once on each call.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // No slave open (EIO): wait for the wake pipe only.
        pollfd w{_wakeRead, POLLIN, 0};
        ::poll(&w, 1, 10);
    }
    return 0;
}

void PseudoTerminal::write(const std::uint8_t* bytes, std::size_t count)
{
    // Held until the last byte, so the descriptor cannot be closed halfway and two callers cannot
    // mix their bytes.
    std::lock_guard<std::mutex> writing(_writeLock);
    const int fd = master();
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

LineSettings PseudoTerminal::line() const
{
    std::lock_guard<std::mutex> lock(_m);
    LineSettings s;
    termios t{};
    // With no master the defaults go back: baud 0, data bits 0, parity N, 1 stop bit.
    if (_master < 0 || ::tcgetattr(_master, &t) != 0) return s;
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

unsigned PseudoTerminal::baud() const
{
    return line().baud;
}

void PseudoTerminal::hangUp()
{
    {
        std::lock_guard<std::mutex> lock(_m);
        _hangUp = true;
    }
    const char one = 1;
    (void)!::write(_wakeWrite, &one, 1);
    std::unique_lock<std::mutex> lock(_m);
    // The predicate is tested before waiting, so a second call returns at once. Without a thread
    // calling read() the wait runs the full 5 s.
    _hungUp.wait_for(lock, std::chrono::seconds(5), [&] { return _master < 0; });
}

// Flow is stopped on the terminal itself through the simulator's own slave descriptor, so it also
// holds for the host's descriptor.
void PseudoTerminal::stopHostOutput(bool stopped)
{
    ::tcflow(_slave, stopped ? TCOOFF : TCOON);
}

}  // namespace simpty
