/*
 * Drives CSerialComManager against a simulated base unit by handing it window-message commands,
 * then checks the frames the simulator received, its memory and LEDs, and the messages posted back
 * to the test window. Time comes from a clock that the tests advance by hand, so time-outs,
 * repeats and button delays can be hit to the millisecond. Tests wait for a frame or message count
 * before they inspect results, because answers arrive on a reception thread. settle() itself adds
 * one GoodAck, which the running counts include.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <list>
#include <string>
#include <thread>
#include <vector>

#include "library/processing/math/Vector.h"
#include "platform/portlib/CommState.h"
#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/timekeep/Clock.h"
#include "platform/win/Window.h"
#include "serial/LineTalkError.h"
#include "serial/Primitives.h"
#include "serial/SerialComManager.h"
#include "serial/tests/ManagerOnSim.h"
#include "testing/TestSupport.h"

namespace {

using namespace serialtest;
using M = CSerialComManager;

// Command packets built by hand from the layouts.
std::uint32_t layoutA(unsigned address, unsigned group, unsigned b, unsigned c, unsigned low)
{
    // Fields from the top: address in bits 29-31, a fixed 1 in bit 27, group in 25-26, b in 23-24,
    // c in 21-22, low below that. Nothing is masked, so an oversized argument would spill into its
    // neighbour. layoutA(3, 3, 0, 0, 8) gives 0x6E000008.
    return address << 29 | 1u << 27 | group << 25 | b << 23 | c << 21 | low;
}
// The mask 0x7FE drops bit 0 of the memory address, so only even addresses can be expressed; bit
// 28 marks a read. Reading 4 words at 400 (0x190) from address 3 gives 0x71900004.
std::uint32_t layoutB(unsigned address, bool read, unsigned memory, unsigned data)
{
    return address << 29 | unsigned(read) << 28 | (memory & 0x7FE) << 16 | data;
}
// 0x0E000000 is what layoutA yields for address 0 and group 3; the receiving base is named by the
// frame's mask, not in the packet.
std::uint32_t layoutC(unsigned op)
{
    return 0x0E000000u | op;
}
// The argument sits above the 16-bit op: op 16 with argument 0xFF gives 0x0EFF0010.
std::uint32_t layoutD(unsigned op, unsigned argument)
{
    return 0x0E000000u | argument << 16 | op;
}
// Bits 27 and 28 are both set; layoutA leaves bit 28 clear and layoutB leaves bit 27 clear, so the
// forms cannot be confused. layoutE(5, 0x1234, 0xA, 0x5) gives 0xB8A51234.
std::uint32_t layoutE(unsigned address, unsigned a, unsigned b, unsigned c)
{
    return address << 29 | 3u << 27 | b << 20 | c << 16 | a;
}

class SerialComManagerCommandsTest : public SerialComManagerTest {
protected:
    // Master base 1: probe-side commands go to the mask 0x02.
    void startWithMaster()
    {
        start();
        manager->SetMasterBaseID(1);
    }
    std::size_t posted(unsigned index) const { return window.count(number(index)); }
};

TEST_F(SerialComManagerCommandsTest, SinglePacketCommandsGoOutAsTheirRows)
{
    startWithMaster();
    // The records are passed by address in lParam, so they must outlive the loop that sends them.
    LCDPrimitive lcd(2, 1, 3, 77, 5);
    FREQInit probeFreq(5, 0x1234, 0xA, 0x5);
    FREQInit baseFreq(6, 0xBEEF, 1, 2);
    struct Case {
        unsigned n;
        win::WPARAM w;
        win::LPARAM l;
        std::uint8_t mask;
        std::uint8_t system;
        std::uint32_t packet;
        unsigned timeOut;
    };
    const auto rec = [](const void* p) { return reinterpret_cast<win::LPARAM>(p); };
    // A wParam used as a base mask expects 200 ms when it names one base and 0 when it names two
    // or none, except 106 and 107, which expect 0 even for one. Values are converted on the way:
    // 113 sends 10 * 4 = 40, 114 sends 1001 / 4 = 250, 115 turns index 2 into mask 1 << 2 = 0x04,
    // and 118 keeps the low byte of 0x1FF.
    const Case cases[] = {
        {0, 0, 3, 0x02, 0, layoutA(3, 3, 0, 0, 0), 200},
        {1, 3, 5, 0x02, 0, layoutA(3, 3, 0, 0, 8), 200},
        {2, 4, 0, 0x02, 0, layoutA(4, 3, 0, 0, 65535), 200},
        {10, 0, rec(&lcd), 0x02, 0, layoutA(2, 3, 1, 3, 1), 200},
        {11, 0, rec(&lcd), 0x02, 0, layoutA(2, 3, 1, 3, 2), 200},
        {12, 0, rec(&lcd), 0x02, 0, layoutA(2, 0, 1, 3, 77), 200},
        {13, 0, rec(&lcd), 0x02, 0, layoutA(2, 2, 1, 3, 177), 200},
        {14, 0, rec(&lcd), 0x02, 0, layoutA(2, 1, 1, 3, 77), 200},
        {15, 1, 0, 0x02, 0, layoutA(1, 3, 0, 0, 130), 200},
        {16, 1, 0, 0x02, 0, layoutA(1, 3, 0, 0, 128), 200},
        {17, 1, 0, 0x02, 0, layoutA(1, 3, 0, 0, 129), 200},
        {22, 1, 0, 0x02, 0, layoutA(1, 3, 0, 0, 97), 200},
        {24, 1, 0, 0x02, 0, layoutA(1, 3, 0, 0, 99), 200},
        {52, 0, rec(&probeFreq), 0x02, 0, layoutE(5, 0x1234, 0xA, 0x5), 200},
        {53, 0, rec(&baseFreq), 0xFF, 1, layoutE(6, 0xBEEF, 1, 2), 200},
        {55, 0x06, 0, 0x06, 1, layoutC(65520), 0},
        {100, 0x01, 1, 0x01, 1, layoutC(1), 200},
        {100, 0x03, 0, 0x03, 1, layoutC(0), 0},
        {101, 0x01, 1, 0x01, 1, layoutC(3), 200},
        {101, 0x00, 0, 0x00, 1, layoutC(2), 0},
        {102, 0x01, 0, 0x01, 1, layoutC(4), 200},
        {104, 0x02, 1, 0x02, 1, layoutC(33), 200},
        {105, 0x02, 0, 0x02, 1, layoutC(34), 200},
        {106, 0x01, 1, 0x01, 1, layoutC(49), 0},
        {106, 0x01, 0, 0x01, 1, layoutC(48), 0},
        {107, 0x01, 0, 0x01, 1, layoutC(50), 0},
        {113, 0x01, 10, 0x01, 1, layoutB(0, false, 48, 40), 200},
        {114, 0x01, 1001, 0x01, 1, layoutB(0, false, 50, 250), 200},
        {115, 2, 1, 0x04, 1, layoutC(54), 200},
        {115, 2, 0, 0x04, 1, layoutC(53), 200},
        {115, 2, 2, 0x04, 1, 0, 200},
        {116, 0x08, 0, 0x08, 1, layoutC(51), 200},
        {117, 0x08, 0, 0x08, 1, layoutC(52), 200},
        {118, 0x01, 0x1FF, 0x01, 1, layoutD(16, 0xFF), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "WM_APP + " << c.n << " w " << c.w);
        const std::size_t before = sim.frames().size();
        command(c.n, c.w, c.l);
        ASSERT_TRUE(waitForFrames(before + 1));
        const auto frames = sim.frames();
        ASSERT_EQ(frames.size(), before + 1);
        EXPECT_EQ(frames.back().mask, c.mask);
        EXPECT_EQ(frames.back().system, c.system);
        EXPECT_EQ(frames.back().packet, c.packet) << std::hex << frames.back().packet;
        EXPECT_EQ(manager->GetAckTimeOut(), c.timeOut);
    }
    EXPECT_TRUE(manager->IsBaseResetPending());
}

TEST_F(SerialComManagerCommandsTest, PulseWidthOutsideItsRangeSendsNothing)
{
    start();
    // The accepted width goes last: once its frame is in, frames for the rejected 1 and 301 would
    // have been seen before it. The expected 1200 is 300 * 4.
    command(113, 0x01, 1);
    command(113, 0x01, 301);
    command(113, 0x01, 300);
    ASSERT_TRUE(waitForFrames(1));
    ASSERT_TRUE(settle());
    const auto frames = sim.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].packet, layoutB(0, false, 48, 1200));
}

TEST_F(SerialComManagerCommandsTest, UpdateMemoryFlashThrowsToTheSender)
{
    start();
    // The handler runs inside the sending call, so its exception reaches the caller directly
    // instead of a message loop.
    EXPECT_TRUE(
        testsupport::raises<LineTalkError>([&] { command(108); }, "OnUpdateMemoryFlash called"));
    EXPECT_TRUE(sim.frames().empty());
}

TEST_F(SerialComManagerCommandsTest, MasterBaseIsSetOnlyForAnAddressBelowEight)
{
    start();
    struct Case {
        win::WPARAM base;
        std::uint8_t mask;
        unsigned char master;
    };
    // Bases 9 and 8 shift the mask bit out of its eight bits (1 << 9 is 0x200, stored as 0x00), so
    // the second frame addresses no base. The rows depend on each other: 9 leaves the initial
    // 0xFF, 2 is stored, and 8 then leaves 2 in place.
    const Case cases[] = {{9, 0x00, 0xFF}, {2, 0x04, 2}, {8, 0x00, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const std::size_t before = sim.frames().size();
        command(103, c.base);
        ASSERT_TRUE(waitForFrames(before + 2));
        const auto frames = sim.frames();
        EXPECT_EQ(frames[before].mask, 0xFF);
        EXPECT_EQ(frames[before].packet, layoutC(6));
        EXPECT_EQ(frames[before + 1].mask, c.mask);
        EXPECT_EQ(frames[before + 1].packet, layoutC(5));
        EXPECT_EQ(manager->GetAckTimeOut(), 200u);
        EXPECT_EQ(manager->GetMasterBaseID(), c.master);
    }
}

TEST_F(SerialComManagerCommandsTest, CarrierToOneBaseAwaitsNoAcknowledgement)
{
    start();
    command(106, 0x01, 1);
    ASSERT_TRUE(waitForFrames(1));
    // Time-out 0 means the command is complete as soon as it is written: nothing is kept for a
    // repeat, and 1000 ms, five times the usual 200, bring neither a second frame nor NoAck.
    EXPECT_EQ(manager->GetAckTimeOut(), 0u);
    EXPECT_TRUE(manager->IsAckReceived());
    EXPECT_EQ(manager->msgOutCount(), 0u);
    // The simulated base does not answer and nothing is repeated.
    clock.advance(1000);
    win::pumpMessages();
    EXPECT_EQ(sim.frames().size(), 1u);
    EXPECT_EQ(posted(M::NoAck), 0u);
}

TEST_F(SerialComManagerCommandsTest, RtsAndDtrLinesFollowTheFlagThenGoodAck)
{
    start();
    struct Case {
        unsigned n;
        win::WPARAM flag;
        win::DWORD rts, dtr;
    };
    // 99 is a marker, not a line setting: the row compares DTR with the state read before the
    // first command.
    constexpr win::DWORD kAsOpened = 99;
    const Case cases[] = {
        {119, 1, win::RTS_CONTROL_ENABLE, kAsOpened},
        {120, 5, win::RTS_CONTROL_ENABLE, win::DTR_CONTROL_ENABLE},
        {119, 0, win::RTS_CONTROL_DISABLE, win::DTR_CONTROL_ENABLE},
        {120, 0, win::RTS_CONTROL_DISABLE, win::DTR_CONTROL_DISABLE},
    };
    win::DCB before;
    ASSERT_TRUE(win::GetCommState(manager->GetSerialPortHandle(), &before));
    std::size_t acks = 0;
    // Rows run on one port and build on each other, so the third still expects DTR enabled from
    // the second. Flag 5 counts as on, like 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        command(c.n, c.flag);
        ASSERT_TRUE(waitFor(M::GoodAck, ++acks));
        EXPECT_EQ(last(M::GoodAck).wParam, 0u);
        EXPECT_EQ(last(M::GoodAck).lParam, 0);
        win::DCB dcb;
        ASSERT_TRUE(win::GetCommState(manager->GetSerialPortHandle(), &dcb));
        EXPECT_EQ(dcb.fRtsControl, c.rts);
        EXPECT_EQ(dcb.fDtrControl, c.dtr == kAsOpened ? before.fDtrControl : c.dtr);
        // Line speed and stop bits must survive, so the port state has to be read, changed and
        // written back rather than filled in anew.
        EXPECT_EQ(dcb.BaudRate, before.BaudRate);
        EXPECT_EQ(dcb.StopBits, before.StopBits);
    }
    EXPECT_TRUE(sim.frames().empty());
}

// Buttons and LEDs.

TEST_F(SerialComManagerCommandsTest, OnePressClicksAfterTheDelay)
{
    start();
    sim.pressButton(2, basesim::kNextButtonCode);
    ASSERT_TRUE(settle());
    EXPECT_EQ(posted(M::FocusNext), 1u);
    EXPECT_EQ(last(M::FocusNext).lParam, 2);
    // The delay is 333 ms: 332 post nothing, and one more makes it a click. The focus message
    // above did not wait for the clock.
    clock.advance(332);
    win::pumpMessages();
    EXPECT_EQ(posted(M::NextButtonClick), 0u);
    clock.advance(1);
    ASSERT_TRUE(waitFor(M::NextButtonClick));
    EXPECT_EQ(last(M::NextButtonClick).wParam, 0u);
    EXPECT_EQ(last(M::NextButtonClick).lParam, 2);
    clock.advance(1000);
    win::pumpMessages();
    EXPECT_EQ(posted(M::NextButtonClick), 1u);
    EXPECT_EQ(posted(M::NextButtonLong), 0u);
    EXPECT_EQ(posted(M::NextButtonRelease), 0u);
}

TEST_F(SerialComManagerCommandsTest, HeldButtonGivesLongAtSecondPacketAndReleaseAfterLast)
{
    start();
    // Packets arrive at 0, 100 and 200 ms. The second turns the press into a long one, and the
    // third adds no further long message.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) clock.advance(100);
        win::pumpMessages();
        sim.pressButton(2, basesim::kNextButtonCode);
        ASSERT_TRUE(settle());
        EXPECT_EQ(posted(M::FocusNext), i + 1u);
        EXPECT_EQ(posted(M::NextButtonLong), i == 0 ? 0u : 1u);
    }
    EXPECT_EQ(last(M::NextButtonLong).wParam, 0u);  // the probe side
    EXPECT_EQ(last(M::NextButtonLong).lParam, 2);
    // Every packet restarts the 333 ms wait, so the release falls at 200 + 333 = 533 ms, not 333
    // ms after the first packet.
    clock.advance(332);
    win::pumpMessages();
    EXPECT_EQ(posted(M::NextButtonRelease), 0u);
    clock.advance(1);
    ASSERT_TRUE(waitFor(M::NextButtonRelease));
    EXPECT_EQ(last(M::NextButtonRelease).lParam, 2);
    EXPECT_EQ(posted(M::NextButtonClick), 0u);
    // The other buttons and addresses kept apart: a release press elsewhere clicks.
    sim.pressButton(5, basesim::kReleaseButtonCode);
    ASSERT_TRUE(settle());
    clock.advance(333);
    ASSERT_TRUE(waitFor(M::ReleaseButtonClick));
    EXPECT_EQ(last(M::ReleaseButtonClick).lParam, 5);
    EXPECT_EQ(posted(M::NextButtonLong), 1u);
}

TEST_F(SerialComManagerCommandsTest, LongPressDelayIsFiftyStepsAboveFifty)
{
    start();
    // The setting is per address and counts steps of 50 ms above a base of 50: 50 + 5 * 50 = 300
    // ms.
    manager->setLongPressDelay(0, 5);
    sim.pressButton(0, basesim::kPrevButtonCode);
    ASSERT_TRUE(settle());
    EXPECT_EQ(posted(M::FocusPrev), 1u);
    clock.advance(299);
    win::pumpMessages();
    EXPECT_EQ(posted(M::PrevButtonClick), 0u);
    clock.advance(1);
    ASSERT_TRUE(waitFor(M::PrevButtonClick));
    EXPECT_EQ(last(M::PrevButtonClick).lParam, 0);
    // Address 1 keeps 333 ms.
    sim.pressButton(1, basesim::kPrevButtonCode);
    ASSERT_TRUE(settle());
    clock.advance(332);
    win::pumpMessages();
    EXPECT_EQ(posted(M::PrevButtonClick), 1u);
    clock.advance(1);
    ASSERT_TRUE(waitFor(M::PrevButtonClick, 2));
    EXPECT_FALSE(manager->SetButtonTimer(3, ComProtocol::ProbeSystem, 0));
}

TEST_F(SerialComManagerCommandsTest, LedOnAgainRestartsItsDuration)
{
    startWithMaster();
    // Each LED packet is acknowledged before the clock moves on, so none is repeated.
    command(21, 0, 500);
    ASSERT_TRUE(waitFor(M::GoodAck, 1));
    EXPECT_TRUE(sim.ledOn(0, true));
    clock.advance(200);
    win::pumpMessages();
    // Sent at 200 ms, this moves the end from 500 to 200 + 500 = 700 ms; at 699 ms the LED must
    // still be lit and no off packet sent.
    command(21, 0, 500);
    ASSERT_TRUE(waitFor(M::GoodAck, 2));
    clock.advance(499);
    win::pumpMessages();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim.frames().size(), 2u);
    EXPECT_TRUE(sim.ledOn(0, true));
    clock.advance(1);
    // Four, not three: two on packets, one from settle and one for the off packet.
    ASSERT_TRUE(waitFor(M::GoodAck, 4));
    ASSERT_EQ(sim.frames().size(), 3u);
    EXPECT_EQ(sim.frames()[2].packet, layoutA(0, 3, 0, 0, 97));
    EXPECT_EQ(sim.frames()[2].mask, 0x02);
    EXPECT_FALSE(sim.ledOn(0, true));
    clock.advance(2000);
    win::pumpMessages();
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim.frames().size(), 3u);
    // The green LED has a timer of its own.
    command(23, 0, 100);
    command(21, 0, 300);
    // The settle just before made it five, and the two on packets make seven.
    ASSERT_TRUE(waitFor(M::GoodAck, 7));
    clock.advance(100);
    ASSERT_TRUE(waitFor(M::GoodAck, 8));
    ASSERT_EQ(sim.frames().size(), 6u);
    EXPECT_EQ(sim.frames()[5].packet, layoutA(0, 3, 0, 0, 99));
    EXPECT_TRUE(sim.ledOn(0, true));
    // Red was lit for 300 ms and 100 have passed, so its off packet is due now, after the green
    // one.
    clock.advance(200);
    ASSERT_TRUE(waitFor(M::GoodAck, 9));
    ASSERT_EQ(sim.frames().size(), 7u);
    EXPECT_EQ(sim.frames()[6].packet, layoutA(0, 3, 0, 0, 97));
}

TEST_F(SerialComManagerCommandsTest, LedOffGoesToTheProbeThatLitIt)
{
    startWithMaster();
    struct Led {
        unsigned command;
        bool red;
        unsigned off;
    };
    // Probe 3 matters: with address 0, as in the test above, an off packet that had lost its
    // address would still look right.
    for (const Led& c : {Led{21, true, 97}, Led{23, false, 99}}) {
        SCOPED_TRACE(c.command);
        const std::size_t from = sim.frames().size();
        const std::size_t acks = posted(M::GoodAck);
        command(c.command, 3, 300);
        ASSERT_TRUE(waitFor(M::GoodAck, acks + 1));
        EXPECT_TRUE(sim.ledOn(3, c.red));
        clock.advance(300);
        ASSERT_TRUE(waitFor(M::GoodAck, acks + 2));
        ASSERT_EQ(sim.frames().size(), from + 2);
        EXPECT_EQ(sim.frames()[from + 1].packet, layoutA(3, 3, 0, 0, c.off));
        EXPECT_FALSE(sim.ledOn(3, c.red));
    }
}

// Memory reads.

TEST_F(SerialComManagerCommandsTest, ReadsAwaitTwiceTheWordsAndTimeOutByTheirLength)
{
    startWithMaster();
    struct Case {
        unsigned n;
        std::uint8_t system;
        std::uint8_t unit;  // the probe's address or the base's index
        unsigned timeOut;
        std::uint8_t mask;
    };
    // A probe read goes to the master's mask and carries the address in the packet; a base read
    // puts 1 << 2 = 0x04 in the mask and leaves the packet's address at 0.
    const Case cases[] = {{50, 0, 3, 700, 0x02}, {51, 1, 2, 380, 0x04}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        window.clear();
        for (std::uint16_t a = 0; a < 4; ++a)
            sim.setMemoryWord(c.system, c.unit, static_cast<std::uint16_t>(400 + 2 * a),
                              static_cast<std::uint16_t>(0xA100 + 0x11 * a + c.system));
        // First unanswered: repeated one time-out later, then answered.
        sim.dropFrames(1);
        const std::size_t before = sim.frames().size();
        // The last argument is a word count for a read and the value itself for a write. Four
        // words come back as eight bytes, low byte first: 0xA111 as 11 A1.
        PROGPrimitive read(c.unit, 400, true, 4);
        command(c.n, 0, reinterpret_cast<win::LPARAM>(&read));
        EXPECT_EQ(manager->GetAckTimeOut(), c.timeOut);
        ASSERT_TRUE(waitForFrames(before + 1));
        EXPECT_EQ(sim.frames().back().mask, c.mask);
        EXPECT_EQ(sim.frames().back().packet, layoutB(c.system == 0 ? c.unit : 0, true, 400, 4));
        clock.advance(c.timeOut - 1);
        win::pumpMessages();
        EXPECT_EQ(sim.frames().size(), before + 1);
        clock.advance(1);
        ASSERT_TRUE(waitFor(M::ReceivedData));
        EXPECT_EQ(sim.frames().size(), before + 2);
        EXPECT_EQ(last(M::ReceivedData).wParam, c.system);
        std::vector<unsigned char> data;
        ASSERT_TRUE(manager->GetReceivedData(data));
        std::vector<unsigned char> expected;
        for (std::uint16_t a = 0; a < 4; ++a) {
            const std::uint16_t word = sim.memoryWord(c.system, c.unit, 400 + 2 * a);
            expected.push_back(static_cast<unsigned char>(word & 0xFF));
            expected.push_back(static_cast<unsigned char>(word >> 8));
        }
        EXPECT_EQ(data, expected);
        EXPECT_EQ(expected[1], 0xA1);
        EXPECT_TRUE(manager->IsAckReceived());
        EXPECT_EQ(manager->msgOutCount(), 0u);
        EXPECT_EQ(posted(M::TransmitError), 0u);
    }
}

TEST_F(SerialComManagerCommandsTest, WritesStoreTheWordAndAwaitAGoodAck)
{
    startWithMaster();
    // 0x1BEEF has 17 bits; only the low 16 are stored, and the extra bit must not leak into the
    // packet's address half.
    PROGPrimitive probeWrite(4, 130, false, 0x1BEEF);
    command(50, 0, reinterpret_cast<win::LPARAM>(&probeWrite));
    EXPECT_EQ(manager->GetAckTimeOut(), 200u);
    ASSERT_TRUE(waitFor(M::GoodAck));
    EXPECT_EQ(sim.memoryWord(0, 4, 130), 0xBEEF);
    PROGPrimitive baseWrite(3, 132, false, 0x1234);
    command(51, 0, reinterpret_cast<win::LPARAM>(&baseWrite));
    ASSERT_TRUE(waitFor(M::GoodAck, 2));
    EXPECT_EQ(sim.memoryWord(1, 3, 132), 0x1234);
    // Results name their unit as (index << 16) | system, here base 3 and system 1, or 0x00030001.
    EXPECT_EQ(last(M::GoodAck).wParam, (3u << 16) | 1u);
}

// Resets.

TEST_F(SerialComManagerCommandsTest, ResetsAreAnsweredByResetAndWakeUpPackets)
{
    startWithMaster();
    // The version byte 0x42 splits into major 4 and minor 2.
    sim.setResetAnswer(0x42, 0x99);
    command(55, 0x04);
    EXPECT_EQ(manager->GetAckTimeOut(), 200u);
    ASSERT_TRUE(waitFor(M::SoftReset));
    EXPECT_EQ(last(M::SoftReset).wParam, (2u << 16) | 1u);
    EXPECT_FALSE(manager->IsBaseResetPending());
    EXPECT_TRUE(manager->IsAckReceived());
    EXPECT_EQ(manager->msgOutCount(), 0u);
    unsigned char major = 0, minor = 0;
    unsigned short crc = 0;
    ASSERT_TRUE(manager->GetCodeCRCVersion(major, minor, crc));
    EXPECT_EQ(major, 4);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(crc, 0x99);
    // A reset the host did not ask for is a hardware reset.
    sim.hardwareReset(1);
    ASSERT_TRUE(waitFor(M::HardReset));
    EXPECT_EQ(last(M::HardReset).wParam, (1u << 16) | 1u);

    command(54, 3);
    ASSERT_TRUE(waitFor(M::ProbeWakeUp));
    EXPECT_EQ(last(M::ProbeWakeUp).lParam, 3);
    EXPECT_EQ(manager->GetProbeResetsPending(), 0);
    EXPECT_TRUE(manager->IsAckReceived());
    EXPECT_EQ(manager->msgOutCount(), 0u);
    clock.advance(1000);
    win::pumpMessages();
    EXPECT_EQ(posted(M::NoAck), 0u);
    EXPECT_EQ(sim.frames().size(), 2u);
}

// A radio set-up of every base whose reset packet never comes: repeated,
// then the usual time-out, and nothing is left pending.
TEST_F(SerialComManagerCommandsTest, LostReplyToABaseRadioSetUpTimesOut)
{
    startWithMaster();
    // Four frames are lost: the original and three repeats at 200, 400 and 600 ms. NoAck comes
    // only when the fourth wait ends at 800 ms.
    sim.dropFrames(4);
    FREQInit radio(0, 0x1234, 3, 5);
    command(53, 0, reinterpret_cast<win::LPARAM>(&radio));
    ASSERT_TRUE(waitForFrames(1));
    EXPECT_TRUE(manager->IsBaseResetPending());
    EXPECT_FALSE(manager->IsAckReceived());
    for (std::size_t written = 2; written <= 4; ++written) {
        clock.advance(200);
        ASSERT_TRUE(win::pumpMessagesUntil([&] { return sim.frames().size() == written; }));
        EXPECT_EQ(posted(M::NoAck), 0u);
    }
    clock.advance(200);
    ASSERT_TRUE(waitFor(M::NoAck));
    EXPECT_EQ(last(M::NoAck).wParam, 0u);
    EXPECT_FALSE(manager->IsBaseResetPending());
    EXPECT_EQ(manager->msgOutCount(), 0u);
    for (const auto& f : sim.frames()) EXPECT_EQ(f.packet, sim.frames().front().packet);
    EXPECT_EQ(posted(M::SoftReset), 0u);
}

// Flash blocks.

TEST_F(SerialComManagerCommandsTest, FlashBlockBelowAddress128SendsNothing)
{
    start();
    const unsigned char bytes[] = {1, 2, 3, 4};
    INITFLASHPrimitive base(0, 100, 4, bytes);
    command(56, 2, reinterpret_cast<win::LPARAM>(&base));
    ASSERT_TRUE(waitFor(M::BadAck));
    EXPECT_EQ(last(M::BadAck).wParam, (2u << 16) | 1u);
    EXPECT_EQ(last(M::BadAck).lParam, 0);
    // The start address decides: bytes 128 and 129 of this block would lie at permitted addresses,
    // yet nothing is sent. A refused base block answers BadAck, a refused probe block NoAck.
    INITFLASHPrimitive probe(0, 126, 4, bytes);
    command(57, 2, reinterpret_cast<win::LPARAM>(&probe));
    ASSERT_TRUE(waitFor(M::NoAck));
    EXPECT_EQ(last(M::NoAck).wParam, 0u);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim.frames().size(), 0u);
    EXPECT_EQ(posted(M::GoodAck), 1u);  // settle's own
}

TEST_F(SerialComManagerCommandsTest, FlashBlockWritesWordsLowByteFirstAndMendsAnOddCount)
{
    startWithMaster();
    struct Case {
        unsigned n;
        std::uint8_t system;
        std::uint8_t unit;
        win::WPARAM wParam;
    };
    // Five bytes: the last word's high byte is 0, nothing past the array.
    const unsigned char bytes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    const Case cases[] = {{56, 1, 3, (3u << 16) | 1u}, {57, 0, 6, 6u << 16}};
    std::size_t acks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        INITFLASHPrimitive block(0, 200, 5, bytes);
        // A sentinel directly behind the block: three words fill 200 to 205, and the sixth byte
        // 0x66 must appear nowhere.
        sim.setMemoryWord(c.system, c.unit, 206, 0x7777);
        command(c.n, c.unit, reinterpret_cast<win::LPARAM>(&block));
        ASSERT_TRUE(waitFor(M::GoodAck, ++acks));
        EXPECT_EQ(last(M::GoodAck).wParam, c.wParam);
        EXPECT_EQ(sim.memoryWord(c.system, c.unit, 200), 0x2211);
        EXPECT_EQ(sim.memoryWord(c.system, c.unit, 202), 0x4433);
        EXPECT_EQ(sim.memoryWord(c.system, c.unit, 204), 0x0055);
        EXPECT_EQ(sim.memoryWord(c.system, c.unit, 206), 0x7777);
        // The words' own acknowledgements were not posted.
        ASSERT_TRUE(settle());
        EXPECT_EQ(posted(M::GoodAck), ++acks);
    }
    EXPECT_EQ(sim.frames().size(), 6u);
}

TEST_F(SerialComManagerCommandsTest, FlashBlockStopsAtItsFirstUnansweredWord)
{
    start();
    manager->SetAckTimeOut(50);  // the acknowledgement timer falls due before the word's wait
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
    INITFLASHPrimitive block(0, 300, 6, bytes);
    // The dropped frame is the second: the first word is answered and stored, as 0x0201 at 300
    // shows below.
    sim.dropFrames(1, 1);
    std::atomic<bool> done{false};
    const double start = clock.nowMs();
    // The second word goes unanswered: once its wait began, its limit passes.
    std::thread helper([&] {
        sim.waitForFrames(2);
        // command() blocks the main thread while it waits for the word, so the clock has to be
        // moved from here. Advancing before the wait has registered its limit at start + 200 would
        // shift that limit, and the wait would never end.
        timekeep::Clock::instance().awaitEvent(timekeep::fromMs(start + 200));
        clock.advance(200);
        done = true;
    });
    command(56, 0, reinterpret_cast<win::LPARAM>(&block));
    helper.join();
    EXPECT_TRUE(done);
    ASSERT_TRUE(waitFor(M::BadAck));
    // The block's own result comes first: the first word's acknowledgement was not posted.
    EXPECT_EQ(window.received().front(), number(M::BadAck));
    EXPECT_EQ(sim.memoryWord(1, 0, 300), 0x0201);
    // The unanswered word may be repeated by its timer later; the third never goes.
    EXPECT_EQ(sim.memoryWord(1, 0, 304), 0u);
    for (const auto& f : sim.frames()) EXPECT_NE(f.memoryAddress, 304);
}

TEST_F(SerialComManagerCommandsTest, FlashBlockWithTimeOutZeroCountsEveryWordAcknowledged)
{
    start();
    manager->SetAckTimeOut(0);
    sim.dropFrames(3);  // nothing answers
    const unsigned char bytes[] = {1, 2, 3, 4, 5, 6};
    INITFLASHPrimitive block(0, 300, 6, bytes);
    // With no time-out the block waits for no answers, so GoodAck tells only that the three words
    // were written, although the simulator dropped them all.
    command(56, 1, reinterpret_cast<win::LPARAM>(&block));
    ASSERT_TRUE(waitFor(M::GoodAck));
    EXPECT_EQ(last(M::GoodAck).wParam, (1u << 16) | 1u);
    ASSERT_TRUE(waitForFrames(3));
    EXPECT_EQ(manager->msgOutCount(), 0u);
}

TEST_F(SerialComManagerCommandsTest, FlashFormsWriteTheirWordsInOrder)
{
    startWithMaster();
    // Needed for the results below: with 0 each word would count as acknowledged without an
    // answer.
    manager->SetAckTimeOut(200);
    // InitFLASH takes the address by reference and moves it past what it wrote: 4 bytes to 404,
    // two doubles to 420, six characters to 426. On the refusals below it stays put, so calls can
    // be chained as long as each returns true.
    unsigned short address = 400;
    EXPECT_TRUE(manager->InitFLASH(0x89ABCDEFul, ComProtocol::BaseSystem, 2, address));
    EXPECT_EQ(address, 404);
    EXPECT_EQ(sim.memoryWord(1, 2, 400), 0xCDEF);
    EXPECT_EQ(sim.memoryWord(1, 2, 402), 0x89AB);
    Vector values(2);
    values[0] = 1.5;
    values[1] = -2.25;
    EXPECT_TRUE(manager->InitFLASH(values, ComProtocol::BaseSystem, 2, address));
    EXPECT_EQ(address, 420);
    for (int i = 0; i < 2; ++i) {
        const double v = i == 0 ? 1.5 : -2.25;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int w = 0; w < 4; ++w)
            EXPECT_EQ(sim.memoryWord(1, 2, static_cast<std::uint16_t>(404 + 8 * i + 2 * w)),
                      static_cast<std::uint16_t>(bits >> (16 * w)))
                << i << " " << w;
    }
    // Probe side: the packet carries the probe's address, to the master's mask.
    EXPECT_TRUE(manager->InitFLASH(std::list<std::string>{"Ab", "cdef"}, ComProtocol::ProbeSystem,
                                   5, address));
    EXPECT_EQ(address, 426);
    // The strings are joined without separator or terminator: Ab at 420, cdef from 422. The low
    // byte holds the first character, so the word is 0x6241.
    EXPECT_EQ(sim.memoryWord(0, 5, 420), 'b' << 8 | 'A');
    EXPECT_EQ(sim.memoryWord(0, 5, 424), 'f' << 8 | 'e');
    EXPECT_EQ(sim.frames().back().mask, 0x02);
    const std::size_t frames = sim.frames().size();
    // Three characters would leave half a word, and such a list is refused before a frame goes
    // out, unlike the byte block, which pads with 0.
    EXPECT_FALSE(
        manager->InitFLASH(std::list<std::string>{"odd"}, ComProtocol::ProbeSystem, 5, address));
    EXPECT_EQ(address, 426);
    address = 126;
    EXPECT_FALSE(
        manager->InitFLASH(static_cast<unsigned short>(1), ComProtocol::BaseSystem, 2, address));
    EXPECT_EQ(address, 126);
    ASSERT_TRUE(settle());
    EXPECT_EQ(sim.frames().size(), frames);
}

// Display messages.

TEST_F(SerialComManagerCommandsTest, DisplayMessagesGoTwelveCharactersALineFrom300)
{
    startWithMaster();
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;  // as stored, 12 characters each
    };
    const std::string nul9(9, '\0');
    // A line is cut at 12 characters or filled up with zeros. Carriage returns are not stored. In
    // the second text the 1024-character line ends the reading, so neither it nor the line after
    // it is stored and two lines make 2 * 6 = 12 frames.
    const Case cases[] = {
        {"example", "ABC\n0123456789ABCDEF\n", {"ABC" + nul9, "0123456789AB"}},
        {"cr lf, long third line",
         "ABC\r\nxy\r\n" + std::string(1024, 'z') + "\nlast\n",
         {"ABC" + nul9, "xy" + std::string(10, '\0')}},
    };
    std::size_t acks = 0;
    std::uint8_t probe = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "messages.txt";
        testsupport::writeFile(path, c.text);
        const std::size_t before = sim.frames().size();
        command(20, probe, reinterpret_cast<win::LPARAM>(&path));
        ASSERT_TRUE(waitFor(M::GoodAck, ++acks));
        EXPECT_EQ(last(M::GoodAck).wParam, (unsigned(probe) << 16) | 1u);
        EXPECT_EQ(sim.frames().size(), before + 6 * c.lines.size());
        for (std::size_t l = 0; l < c.lines.size(); ++l)
            for (std::size_t i = 0; i < 12; i += 2) {
                // Line l starts at 300 + 12 * l, so the second one is at 312; each word takes two
                // characters, the first in the low byte.
                const auto address = static_cast<std::uint16_t>(300 + 12 * l + i);
                const auto lo = static_cast<unsigned char>(c.lines[l][i]);
                const auto hi = static_cast<unsigned char>(c.lines[l][i + 1]);
                EXPECT_EQ(sim.memoryWord(0, probe, address), hi << 8 | lo) << address;
            }
        EXPECT_EQ(sim.memoryWord(0, probe, static_cast<std::uint16_t>(300 + 12 * c.lines.size())),
                  0u);
        ASSERT_TRUE(settle());
        EXPECT_EQ(posted(M::GoodAck), ++acks);
        // A fresh probe per text keeps the zero check behind the last line from seeing an earlier
        // text.
        ++probe;
    }
    // A file that cannot be opened posts nothing.
    const std::string missing = dir / "missing.txt";
    command(20, 1, reinterpret_cast<win::LPARAM>(&missing));
    ASSERT_TRUE(settle());
    EXPECT_EQ(posted(M::GoodAck), ++acks);
    EXPECT_EQ(sim.memoryWord(0, 1, 300), 0u);
}

// Temperatures.

TEST_F(SerialComManagerCommandsTest, BurstsPostTheTruncatedMeanOfValidReadings)
{
    start();
    struct Case {
        const char* name;
        unsigned camera;
        std::vector<std::uint16_t> readings;
        long result;
    };
    // 2000 + 2001 + 2001 + 2003 + 2004 = 10009, and 10009 / 5 = 2001.8 is cut to 2001. The reading
    // 16380 marks a sensor error and is left out of sum and count: (3000 + 3003) / 2 gives 3001.
    // With no valid reading left there is no mean to form, and the result is 65535.
    const Case cases[] = {
        {"five readings", 0, {2000, 2001, 2001, 2003, 2004}, 2001},
        {"sensor errors left out", 1, {16380, 3000, 16380, 3003}, 3001},
        {"only sensor errors", 0, {16380, 16380}, 65535},
        {"one reading", 1, {1234}, 1234},
    };
    std::size_t acks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = sim.frames().size();
        sim.queueTemperatures(c.camera, c.readings);
        BurstData burst(static_cast<unsigned char>(c.camera),
                        static_cast<unsigned short>(c.readings.size()), 7);
        command(121, 3, reinterpret_cast<win::LPARAM>(&burst));
        ASSERT_TRUE(waitFor(M::GoodAck, ++acks));
        EXPECT_EQ(last(M::GoodAck).lParam, c.result);
        EXPECT_EQ(last(M::GoodAck).wParam, (3u << 16) | 1u);
        EXPECT_FALSE(manager->IsBurstInProgress());
        const auto frames = sim.frames();
        ASSERT_EQ(frames.size(), before + c.readings.size());
        for (std::size_t i = before; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].mask, 0x08);
            EXPECT_EQ(frames[i].packet, layoutC(53 + c.camera));
        }
        EXPECT_EQ(sim.temperaturesLeft(c.camera), 0u);
        ASSERT_TRUE(settle());
        EXPECT_EQ(posted(M::GoodAck), ++acks);
    }
}

TEST_F(SerialComManagerCommandsTest, BadAckEndsABurstAndASingleReadIsPostedAsIs)
{
    start();
    sim.queueTemperatures(0, {100, 200, 300});
    // The bad answer takes no reading from the queue, which is why 100 is still there for the
    // repeat.
    sim.badAcks(1);
    BurstData burst(0, 3, 0);
    command(121, 0, reinterpret_cast<win::LPARAM>(&burst));
    ASSERT_TRUE(win::pumpMessagesUntil([&] { return !manager->IsBurstInProgress(); }));
    EXPECT_EQ(posted(M::GoodAck), 0u);
    // The acknowledgement timer repeats the request: its answer is a plain reading.
    clock.advance(200);
    ASSERT_TRUE(waitFor(M::GoodAck));
    EXPECT_EQ(last(M::GoodAck).lParam, 100);
    EXPECT_EQ(sim.frames().size(), 2u);
    EXPECT_EQ(sim.temperaturesLeft(0), 2u);

    sim.queueTemperatures(1, {16380});
    command(115, 0, 1);
    ASSERT_TRUE(waitFor(M::GoodAck, 2));
    EXPECT_EQ(last(M::GoodAck).lParam, 16380);
}

TEST_F(SerialComManagerCommandsTest, FramesOfBothThreadsGoOutWhole)
{
    // A burst's requests are written by the reception thread while the main
    // thread writes commands of its own (to a probe that never answers).
    startWithMaster();
    sim.setProbePresent(7, false);
    const std::vector<std::uint16_t> readings(120, 2500);
    sim.queueTemperatures(0, readings);
    BurstData burst(0, static_cast<unsigned short>(readings.size()), 0);
    command(121, 3, reinterpret_cast<win::LPARAM>(&burst));
    unsigned commands = 0;
    // The loop sends at least 20 commands, keeps going while the burst runs and stops at 2000 so
    // that it cannot run forever.
    while (commands < 2000 && (commands < 20 || manager->IsBurstInProgress())) {
        command(24, 7, 0);
        ++commands;
    }
    ASSERT_TRUE(waitFor(M::GoodAck));
    EXPECT_EQ(last(M::GoodAck).lParam, 2500);
    // The clock stands still, so no unanswered command is repeated and the total is exact.
    ASSERT_TRUE(waitForFrames(readings.size() + commands));
    EXPECT_EQ(sim.droppedBytes(), 0u);
    std::size_t leds = 0;
    // System 0 marks the LED commands to the probe; the burst's requests carry system 1.
    for (const auto& f : sim.frames()) leds += f.system == 0;
    EXPECT_EQ(leds, commands);
}

}  // namespace
