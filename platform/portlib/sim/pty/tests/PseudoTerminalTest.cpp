/*
 * Drives a PseudoTerminal from both sides in one process: a serving thread echoes on the master
 * while HostEnd opens the slave by its path, as a serial port would. The tests cover the name
 * binding, repeated opens, the line settings seen from the master and the hang-up. Those that
 * exchange bytes start the echo loop first, since hangUp() too is carried out by the thread that
 * calls read().
 */
#include "platform/portlib/sim/pty/PseudoTerminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/portlib/Rs232.h"

using simpty::PseudoTerminal;

namespace {

// The host's end: the slave opened as a port opens it.
class HostEnd {
public:
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. O_NONBLOCK leaves the
    // waiting to poll, which has a time limit.
    explicit HostEnd(const std::string& path) : _fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~HostEnd()
    {
        if (_fd >= 0) ::close(_fd);
    }
    HostEnd(const HostEnd&) = delete;
    HostEnd& operator=(const HostEnd&) = delete;

    int fd() const { return _fd; }
    void write(const std::string& text) const { ASSERT_EQ(ssize_t(text.size()), ::write(_fd, text.data(), text.size())); }
    // Reads until `count` bytes came, or a hang-up, or 5 s went by.
    std::string read(std::size_t count) const
    {
        std::string text;
        char buf[64];
        while (text.size() < count) {
            pollfd p{_fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = ::read(_fd, buf, sizeof buf);
            // After a hang-up poll returns at once and the read gives 0 or an error, so the text
            // read so far goes back without the 5 s wait.
            if (n <= 0) break;
            text.append(buf, std::size_t(n));
        }
        return text;
    }

private:
    int _fd;
};

// Serves the master: every byte read comes back capitalised.
void serveEcho(PseudoTerminal& pty)
{
    // The loop holds pty by reference. The destructor of PseudoTerminal joins the thread before
    // the members go, so a test may leave out its own stop().
    pty.serve([&pty] {
        while (!pty.stopping()) {
            std::uint8_t buf[64];
            const std::size_t n = pty.read(buf, sizeof buf);
            for (std::size_t i = 0; i < n; ++i) buf[i] = std::uint8_t(std::toupper(buf[i]));
            // After a mere wake n is 0 and write() sends nothing.
            pty.write(buf, n);
        }
    });
}

}  // namespace

TEST(PseudoTerminalTest, BindsTheComNameWhileItLives)
{
    std::string path;
    {
        PseudoTerminal pty("PtyTest", "COM41");
        path = pty.slavePath();
        EXPECT_EQ(0u, path.rfind("/dev/pts/", 0)) << path;
        EXPECT_EQ(path, portlib::portPath("COM41"));
        // A second terminal without a name has its own path and leaves the COM41 binding as it
        // was.
        PseudoTerminal unbound("PtyTest", "");
        EXPECT_NE(path, unbound.slavePath());
        EXPECT_EQ(path, portlib::portPath("COM41"));
    }
    // The default path counts from 0, so COM41 is ttyS40.
    EXPECT_EQ("/dev/ttyS40", portlib::portPath("COM41")) << "back to the default";
}

TEST(PseudoTerminalTest, ServesBothWaysAcrossOpensAndStops)
{
    PseudoTerminal pty("PtyTest", "");
    serveEcho(pty);
    // The second round opens the slave after the first host closed it: the line must still be up,
    // because the simulator holds its own slave descriptor.
    for (int open = 0; open < 2; ++open) {
        HostEnd host(pty.slavePath());
        ASSERT_GE(host.fd(), 0);
        host.write("abc");
        EXPECT_EQ("ABC", host.read(3)) << "open " << open;
    }
    pty.stop();
    EXPECT_TRUE(pty.stopping());
    pty.stop();  // once more: nothing left to end
}

TEST(PseudoTerminalTest, ReadsTheHostsLineSettings)
{
    // The pty driver keeps 8 data bits and no parity whatever the host asks.
    struct Case {
        speed_t speed;
        tcflag_t flags;
        unsigned baud, stopBits;
    };
    const Case cases[] = {
        {B9600, CS8, 9600, 1},
        {B57600, CS7 | PARENB | CSTOPB, 57600, 2},
        {B115200, CS8, 115200, 1},
        {B300, CS8 | CSTOPB, 0, 2},  // a speed the simulators do not know
    };
    PseudoTerminal pty("PtyTest", "");
    HostEnd host(pty.slavePath());
    for (const Case& c : cases) {
        termios t{};
        ASSERT_EQ(0, ::tcgetattr(host.fd(), &t));
        ::cfmakeraw(&t);
        // The size field has to be cleared before the flags are ORed in: cfmakeraw sets CS8, whose
        // bits include those of CS7, so CS7 on top would still read as CS8.
        t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
        t.c_cflag |= c.flags;
        ::cfsetispeed(&t, c.speed);
        ::cfsetospeed(&t, c.speed);
        ASSERT_EQ(0, ::tcsetattr(host.fd(), TCSANOW, &t));
        // The settings were applied on the slave and are read through the master, without a
        // serving thread.
        const simpty::LineSettings s = pty.line();
        EXPECT_EQ(c.baud, s.baud) << c.baud;
        EXPECT_EQ(c.baud, pty.baud());
        EXPECT_EQ(8u, s.dataBits) << c.baud;
        EXPECT_EQ('N', s.parity) << c.baud;
        EXPECT_EQ(c.stopBits, s.stopBits) << c.baud;
    }
}

TEST(PseudoTerminalTest, HangUpEndsTheLineForTheHostAndTheWrites)
{
    PseudoTerminal pty("PtyTest", "");
    serveEcho(pty);
    HostEnd host(pty.slavePath());
    host.write("x");
    ASSERT_EQ("X", host.read(1));
    // Returns after the serving thread has closed the master, so the checks below need no wait of
    // their own.
    pty.hangUp();
    EXPECT_EQ(0u, pty.line().baud) << "no master to read the settings on";
    EXPECT_EQ(0u, pty.baud());
    const std::uint8_t late[] = {'y'};
    pty.write(late, 1);  // taken by nothing, as a cut cable
    EXPECT_EQ("", host.read(1)) << "the host sees the hang-up, not a byte";
    pty.hangUp();  // already hung up: returns at once
}
