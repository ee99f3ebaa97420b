/*
 * Exercises Rs232 against a pseudo-terminal whose master plays the far end of the line. Sends and
 * receives follow the overlapped pattern: a call either completes at once or reports itself
 * pending, and the caller then alternates between waiting for the event and asking whether the
 * operation is good. The tests check that pattern for short, partial and very large transfers, for
 * a hung-up line and for two threads writing at once. Port names, refused settings and the
 * communication state are covered as well.
 */
#include "platform/portlib/Rs232.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <numeric>
#include <thread>
#include <vector>

#include "platform/portlib/CommState.h"
#include "platform/win/LastError.h"
#include "platform/win/Sync.h"
#include "testing/SerialTestSupport.h"
#include "testing/TestSupport.h"

using testsupport::PtyPair;
using testsupport::raises;

namespace {

using Bytes = std::vector<unsigned char>;

// Opens the slave with 19200 baud, 8 bits, no parity and two stop bits, and creates both events,
// so that a test can start a transfer right away.
class Rs232Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        port.openPort(pty.slavePath(), true);
        port.setSetting(19200, 8, 0, 2);
        writer = port.createWriterEvent();
        reader = port.createReaderEvent();
    }

    PtyPair pty;
    Rs232 port;
    win::HANDLE writer = nullptr;
    win::HANDLE reader = nullptr;
};

TEST(PortPathTest, PathsNamesAndBindings)
{
    EXPECT_EQ("/dev/pts/7", portlib::portPath("/dev/pts/7"));
    // COM numbers count from 1 and ttyS from 0, so COM1 is ttyS0. COM0 has no counterpart and
    // gives an empty path, as do other names and trailing characters.
    EXPECT_EQ("/dev/ttyS0", portlib::portPath("COM1"));
    EXPECT_EQ("/dev/ttyS11", portlib::portPath("com12"));
    EXPECT_EQ("", portlib::portPath("COM0"));
    EXPECT_EQ("", portlib::portPath("LPT1"));
    EXPECT_EQ("", portlib::portPath("COM1x"));
    // A binding is found whatever the case of the name. An empty path removes it and brings the
    // default back.
    portlib::setPortPath("COM7", "/tmp/sim-line");
    EXPECT_EQ("/tmp/sim-line", portlib::portPath("com7"));
    portlib::setPortPath("COM7", "");
    EXPECT_EQ("/dev/ttyS6", portlib::portPath("COM7"));
}

TEST(Rs232OpenTest, FailuresRaise)
{
    Rs232 port;
    EXPECT_TRUE(raises([&] { port.openPort("LPT1", true); }, "Bad port name LPT1"));
    EXPECT_TRUE(raises([&] { port.openPort("/nonexistent/tty", true); },
                       "Cannot open /nonexistent/tty: No such file or directory"));
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "plain", "x");
    // A plain file can be opened but is no terminal, so the failure comes from the terminal call
    // after the open.
    EXPECT_TRUE(raises([&] { port.openPort(dir / "plain", true); },
                       "Cannot open " + (dir / "plain") + ": Inappropriate ioctl for device"));
    PtyPair pty;
    EXPECT_TRUE(raises([&] { port.openPort(pty.slavePath(), false); },
                       "Only overlapped ports are supported: " + pty.slavePath()));
    // None of the failed opens may leave the port open; the calls below depend on that.
    EXPECT_FALSE(port.isOpen());
    bool pending = false;
    unsigned char byte = 0;
    EXPECT_TRUE(raises([&] { port.send(&byte, 1, pending); }, "Port not open"));
    EXPECT_TRUE(raises([&] { port.receive(&byte, 1, pending); }, "Port not open"));
    EXPECT_TRUE(raises([&] { port.setSetting(19200, 8, 0, 2); }, "Port not open"));
}

TEST(Rs232OpenTest, ComNameThroughThePortTable)
{
    PtyPair pty;
    portlib::setPortPath("COM9", pty.slavePath());
    Rs232 port;
    EXPECT_NE(nullptr, port.openPort("COM9", true));
    EXPECT_TRUE(port.isOpen());
    port.closePort();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(nullptr, port.getHandle());
    // The table outlives the test, so the entry has to be removed, or COM9 would keep pointing to
    // a pty that is gone.
    portlib::setPortPath("COM9", "");
}

TEST_F(Rs232Test, SettingsReadBackOnTheMaster)
{
    // Read on the master, this shows what the driver holds rather than what the port remembers.
    termios t = pty.settings();
    EXPECT_EQ(B19200, cfgetospeed(&t));
    EXPECT_EQ(static_cast<tcflag_t>(CS8), t.c_cflag & CSIZE);
    EXPECT_EQ(0u, t.c_cflag & PARENB);
    EXPECT_NE(0u, t.c_cflag & CSTOPB);
    EXPECT_EQ(0u, t.c_lflag & (ICANON | ECHO));

    // Stop code 0 means one stop bit and 2 means two, so CSTOPB must be clear now.
    port.setSetting(9600, 8, 0, 0);
    t = pty.settings();
    EXPECT_EQ(B9600, cfgetospeed(&t));
    EXPECT_EQ(0u, t.c_cflag & CSTOPB);

    // A pseudo-terminal takes 8 bits without parity only: the port raises
    // rather than report settings the line does not have.
    EXPECT_THROW(port.setSetting(9600, 7, 2, 0), Error);
    // After the refusal the line must still be at 8 bits without parity.
    t = pty.settings();
    EXPECT_EQ(static_cast<tcflag_t>(CS8), t.c_cflag & CSIZE);
    EXPECT_EQ(0u, t.c_cflag & PARENB);

    struct Case {
        unsigned baud;
        unsigned char bits, parity, stop;
        const char* message;
    };
    // Each row changes one value of a setting that is otherwise accepted, so the message can name
    // only that value.
    const Case refused[] = {
        {12345, 8, 0, 2, "Unsupported baud rate 12345"},
        {19200, 4, 0, 2, "Unsupported data bits 4"},
        {19200, 9, 0, 2, "Unsupported data bits 9"},
        {19200, 8, 3, 2, "Unsupported parity 3"},
        {19200, 8, 0, 1, "Unsupported stop bits 1"},
    };
    for (const auto& c : refused)
        EXPECT_TRUE(raises([&] { port.setSetting(c.baud, c.bits, c.parity, c.stop); }, c.message));
}

TEST_F(Rs232Test, SendReachesTheMasterAtOnce)
{
    const Bytes frame{0x54, 0x00, 0x26, 0x01, 0x01, 0x04, 0x00, 0x00, 0x0E, 0x3A};
    // Starts as true to show that send clears it when the bytes go out at once.
    bool pending = true;
    EXPECT_EQ(10u, port.send(frame.data(), 10, pending));
    EXPECT_FALSE(pending);
    // The event is already set for a write done at once, so callers may wait on it in either case.
    EXPECT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(writer, 0));
    unsigned long count = 0;
    EXPECT_TRUE(port.isOverlappedWritingOpGood(count));
    EXPECT_EQ(10u, count);
    port.flush();
    EXPECT_EQ(frame, pty.read(10));
}

TEST_F(Rs232Test, PendingReadCompletesWhenBytesArrive)
{
    unsigned char buf[3] = {};
    bool pending = false;
    EXPECT_EQ(0u, port.receive(buf, 3, pending));
    EXPECT_TRUE(pending);
    EXPECT_EQ(win::WAIT_TIMEOUT, win::WaitForSingleObject(reader, 0));
    // Starts at 9 to show that the call writes a count even when it returns false.
    unsigned long count = 9;
    EXPECT_FALSE(port.isOverlappedReadingOpGood(count));
    EXPECT_EQ(0u, count);

    std::thread far([&] { pty.write({0xA1, 0xB2}); });
    EXPECT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(reader, win::INFINITE));
    far.join();
    // The event reports progress, not completion: after two of three bytes the caller has to wait
    // again. The buffer must stay valid until the third has come.
    EXPECT_FALSE(port.isOverlappedReadingOpGood(count)) << "two of three bytes";
    EXPECT_EQ(2u, count);
    pty.write({0xC3});
    EXPECT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(reader, win::INFINITE));
    EXPECT_TRUE(port.isOverlappedReadingOpGood(count));
    EXPECT_EQ(3u, count);
    EXPECT_EQ((Bytes{0xA1, 0xB2, 0xC3}), Bytes(buf, buf + 3));

    // Bytes already there: done at once.
    pty.write({0x11});
    unsigned char one = 0;
    EXPECT_EQ(1u, port.receive(&one, 1, pending));
    EXPECT_FALSE(pending);
    EXPECT_EQ(0x11, one);
}

TEST_F(Rs232Test, PendingWriteCompletesAsTheFarEndReads)
{
    // More than the line buffers hold, so the write has to wait.
    Bytes big(1 << 20);
    std::iota(big.begin(), big.end(), 0);
    bool pending = false;
    // The far end is not reading yet, so send can place only what the line buffers take and leaves
    // the rest pending.
    const unsigned long first = port.send(big.data(), big.size(), pending);
    ASSERT_TRUE(pending);
    EXPECT_LT(first, big.size());
    Bytes received;
    // Reading starts only after the write is known to be pending; an earlier start could let it
    // finish at once.
    std::thread far([&] { received = pty.read(big.size()); });
    unsigned long count = 0;
    // Asks first and waits after, since the write may already be complete. Each wake may mean that
    // just a part has gone out.
    while (!port.isOverlappedWritingOpGood(count))
        ASSERT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(writer, win::INFINITE));
    far.join();
    // The count covers the whole transfer, including the bytes placed by send itself.
    EXPECT_EQ(big.size(), count);
    EXPECT_EQ(big, received);
}

TEST_F(Rs232Test, HungUpLine)
{
    pty.closeMaster();
    unsigned char byte = 0;
    bool pending = false;
    EXPECT_EQ(0u, port.receive(&byte, 1, pending));
    EXPECT_TRUE(pending) << "a read on a hung-up line stays pending";
    // The event is set although the read has not finished, so a waiting thread wakes and finds the
    // read not good, with 0 bytes.
    EXPECT_EQ(win::WAIT_OBJECT_0, win::WaitForSingleObject(reader, 0));
    unsigned long count = 5;
    EXPECT_FALSE(port.isOverlappedReadingOpGood(count));
    EXPECT_EQ(0u, count);
    const Bytes frame(10, 0x54);
    EXPECT_TRUE(
        raises([&] { port.send(frame.data(), 10, pending); }, "Write failed: Input/output error"));
    // A send that raised must not leave a pending write that would block the next one.
    EXPECT_TRUE(port.isOverlappedWritingOpGood(count)) << "nothing left pending";
    EXPECT_EQ(0u, count);
}

TEST_F(Rs232Test, CommStateKeepsTheLineStates)
{
    win::DCB dcb;
    ASSERT_TRUE(win::GetCommState(port.getHandle(), &dcb));
    EXPECT_EQ(19200u, dcb.BaudRate);
    EXPECT_EQ(8, dcb.ByteSize);
    EXPECT_EQ(win::NOPARITY, dcb.Parity);
    EXPECT_EQ(win::TWOSTOPBITS, dcb.StopBits);
    // Each pair is the RTS state, then the DTR state. The state is read into a fresh DCB, so the
    // values come from the port and not from the structure just passed in.
    for (const auto& lines : {std::pair<bool, bool>{false, true}, {true, false}, {false, false}}) {
        dcb.fRtsControl = lines.first ? win::RTS_CONTROL_ENABLE : win::RTS_CONTROL_DISABLE;
        dcb.fDtrControl = lines.second ? win::DTR_CONTROL_ENABLE : win::DTR_CONTROL_DISABLE;
        ASSERT_TRUE(win::SetCommState(port.getHandle(), &dcb));
        win::DCB back;
        ASSERT_TRUE(win::GetCommState(port.getHandle(), &back));
        EXPECT_EQ(dcb.fRtsControl, back.fRtsControl);
        EXPECT_EQ(dcb.fDtrControl, back.fDtrControl);
        EXPECT_EQ(19200u, back.BaudRate) << "the other fields unchanged";
        EXPECT_EQ(win::TWOSTOPBITS, back.StopBits);
    }
    // Stop code 1 is refused here just as setSetting refuses it, but through the return value and
    // the last error instead of an exception.
    dcb.StopBits = 1;
    EXPECT_FALSE(win::SetCommState(port.getHandle(), &dcb));
    EXPECT_EQ(win::ERROR_INVALID_PARAMETER, win::GetLastError());
    // Kept before closing, because getHandle() gives null afterwards. The old handle must be
    // recognised as no longer valid.
    const win::HANDLE closed = port.getHandle();
    port.closePort();
    EXPECT_FALSE(win::GetCommState(closed, &dcb));
    EXPECT_EQ(win::ERROR_INVALID_HANDLE, win::GetLastError());
}

}  // namespace

namespace {

// Frame k of writer w: start byte, writer, sequence, 16-bit length, then the
// payload, each byte w * 31 + k + i.
Bytes burstFrame(unsigned char w, unsigned char k, std::size_t length)
{
    // The length goes high byte first: 60000 = 0xEA60 is sent as EA 60.
    Bytes f{0x7E, w, k, static_cast<unsigned char>(length >> 8),
            static_cast<unsigned char>(length & 0xFF)};
    // Values wrap at 256. Writers 1 and 2 are 31 apart for the same k and i, so bytes of the other
    // writer inside a payload show up.
    for (std::size_t i = 0; i < length; ++i) f.push_back(static_cast<unsigned char>(w * 31 + k + i));
    return f;
}

}  // namespace

// Two writers share the port during bursts larger than the line buffers:
// every frame arrives whole, none is cut by the other writer's send.
TEST_F(Rs232Test, TwoWritersNeverInterleaveTheirBursts)
{
    // Both writers together send 2 * 6 * 60005 = 720060 bytes, which is the total the reader waits
    // for.
    const int kFrames = 6;
    const std::size_t kLength = 60000;
    Bytes received;
    std::thread far([&] {
        // Reads until both writers' frames came or the line stays quiet for 5 s.
        const std::size_t total = 2 * kFrames * (kLength + 5);
        unsigned char buf[4096];
        while (received.size() < total) {
            pollfd p{pty.master(), POLLIN, 0};
            // Without the time limit a lost frame would leave the reader, and with it the join
            // below, waiting forever.
            if (::poll(&p, 1, 5000) <= 0) break;
            const ssize_t n = ::read(pty.master(), buf, sizeof buf);
            if (n > 0) received.insert(received.end(), buf, buf + n);
        }
    });
    auto writerThread = [&](unsigned char w) {
        for (int k = 0; k < kFrames; ++k) {
            const Bytes f = burstFrame(w, static_cast<unsigned char>(k), kLength);
            bool pending = false;
            // When the send completes at once, this is the final count; otherwise the loop below
            // overwrites it.
            unsigned long count = port.send(f.data(), static_cast<unsigned long>(f.size()), pending);
            while (pending && !port.isOverlappedWritingOpGood(count))
                if (win::WaitForSingleObject(writer, 5000) != win::WAIT_OBJECT_0) break;
            // A wait that ran out leaves the loop with a short count, which fails here instead of
            // hanging.
            EXPECT_EQ(f.size(), count);
        }
    };
    std::thread a(writerThread, 1), b(writerThread, 2);
    a.join();
    b.join();
    far.join();

    // Indexed by the writer's number, 1 or 2; slot 0 stays unused.
    int next[3] = {0, 0, 0};
    std::size_t at = 0;
    // Walks from frame to frame by the length in each header. A cut frame would put something
    // other than 0x7E where the next one should start, or break the payload comparison.
    while (at < received.size()) {
        ASSERT_LE(at + 5, received.size());
        ASSERT_EQ(0x7E, received[at]) << "at " << at;
        const unsigned char w = received[at + 1], k = received[at + 2];
        ASSERT_TRUE(w == 1 || w == 2);
        // The writers may take turns in any order, but the frames of one writer must arrive in
        // sequence.
        ASSERT_EQ(next[w], k);
        const std::size_t length = received[at + 3] << 8 | received[at + 4];
        ASSERT_LE(at + 5 + length, received.size());
        const Bytes frame(received.begin() + at, received.begin() + at + 5 + length);
        // Compared with a frame built from kLength, so a wrong length in the header fails as well.
        ASSERT_EQ(burstFrame(w, k, kLength), frame) << "frame " << int(k) << " of " << int(w);
        at += 5 + length;
        ++next[w];
    }
    // Frames missing at the end would not disturb the walk, so the totals are checked on their
    // own.
    EXPECT_EQ(kFrames, next[1]);
    EXPECT_EQ(kFrames, next[2]);
}
