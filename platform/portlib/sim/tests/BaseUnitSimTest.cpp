/*
 * Checks the frame codec on its own, then the simulator through a real Rs232 port bound to COM4.
 * Each fixture test sends encoded frames, waits until the simulator has decoded them, and compares
 * the bytes that come back or the state the simulator kept. Frames are 10 bytes, so the counts
 * given to receive() are multiples of 10 unless garbage is injected. Where silence is expected, a
 * further frame that is answered follows, and its answer must be the first to arrive.
 */
#include "platform/portlib/sim/BaseUnitSim.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/SnapCodec.h"
#include "testing/ByteTestValues.h"
#include "testing/SerialTestSupport.h"

using basesim::BaseUnitSim;
using basesim::decodeFrame;
using basesim::encodeFrame;
using testsupport::hexBytes;
using testsupport::hexText;

namespace {

using Bytes = std::vector<unsigned char>;

// Turns a frame into a vector, so that it compares with received bytes and prints on a failure.
Bytes bytesOf(const basesim::Frame& f)
{
    return Bytes(f.begin(), f.end());
}

TEST(SnapCodecTest, FrameBytesAndChecks)
{
    // Software trigger (base op 4) to base 0.
    EXPECT_EQ("54 00 26 01 01 04 00 00 0E 3A", hexText(bytesOf(encodeFrame(0x01, 1, 0x0E000004))));
    // The packet travels low byte first, 04 00 00 0E. The last byte is the sum of bytes 2 to 8:
    // 0x26 + 0x01 + 0x03 + 0x04 + 0x0E = 0x3C.
    const Bytes good = hexBytes("54 00 26 01 03 04 00 00 0E 3C");
    const auto p = decodeFrame(good.data());
    ASSERT_TRUE(p);
    EXPECT_EQ(1, p->system) << "bit 0 of byte 4";
    EXPECT_EQ(0x01, p->address);
    EXPECT_EQ(0x0E000004u, p->packet);
    // Raising one of the first three bytes or the checksum by one must be enough to have the frame
    // refused.
    for (int i : {0, 1, 2, 9}) {
        Bytes bad = good;
        ++bad[i];
        EXPECT_FALSE(decodeFrame(bad.data())) << "byte " << i;
    }
}

TEST(SnapCodecTest, ClassifiesTheLayouts)
{
    struct Case {
        std::uint8_t system;
        std::uint32_t packet;
        const char* text;
    };
    // In layout B the top three bits are the unit, bit 28 the read flag, bits 27-17 the even
    // address and bit 16 the type. 0x712D1234 gives unit 3, read, 0x12D split into address 300 and
    // type 1, and data 0x1234 = 4660. Layouts C and D share the prefix 0x0E and are told apart by
    // the operation: 4 is C, 16 is D with its argument in bits 23-16.
    const Case cases[] = {
        {1, 0x0E000004, "mask 0x1 system 1 layout C op 4"},
        {1, 0x0E00FFF0, "mask 0x1 system 1 layout C op 65520"},
        {1, 0x0E200010, "mask 0x1 system 1 layout D op 16 argument 32"},
        {1, 0x0E000010, "mask 0x1 system 1 layout D op 16 argument 0"},
        {0, 0xAF200060, "mask 0x1 system 0 layout A probe 5 op 96 b 2 c 1 d 96"},
        {0, 0xAB3ABCDE, "mask 0x1 system 0 layout A probe 5 op 1 b 2 c 1 d 1752286"},
        {1, 0x712D1234, "mask 0x1 system 1 layout B unit 3 read 300 type 1 data 4660"},
        {0, 0xE030ABCD, "mask 0x1 system 0 layout B unit 7 write 48 type 0 data 43981"},
        {1, 0xD8A5BEEF, "mask 0x1 system 1 layout E unit 6 a 48879 b 10 c 5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, basesim::classify({0x01, c.system, c.packet}).toString())
            << std::hex << c.packet;
    // The answer fills bits 31-16, the base bits 15-13, the code bits 12-8 and the data the low
    // byte: 2 << 13 | 16 << 8 = 0x5000. The packets written out in the tests below follow this.
    EXPECT_EQ(0xABCD5077u, basesim::replyPacket(2, 16, 0xABCD, 0x77));
}

// The host's port on the simulator's line.
class BaseUnitSimTest : public ::testing::Test {
protected:
    // The simulator has to exist before the port opens, because its constructor binds COM4 to the
    // pty.
    BaseUnitSimTest() : sim("COM4")
    {
        port.openPort("COM4", true);
        port.setSetting(19200, 8, 0, 2);
    }

    // Sends frames; the simulator has decoded them all on return.
    void send(const std::vector<basesim::Frame>& frames)
    {
        Bytes bytes;
        for (const auto& f : frames) bytes.insert(bytes.end(), f.begin(), f.end());
        sendAll(bytes);
        // waitForFrames takes the running total since the start of the test, not the size of this
        // batch.
        sent += frames.size();
        sim.waitForFrames(sent);
    }
    void sendAll(const Bytes& bytes) { testsupport::sendAll(port, bytes); }
    Bytes receive(std::size_t count) { return testsupport::receiveAll(port, count); }
    // The answer frame of a good acknowledgement.
    static Bytes ack(std::uint8_t base, std::uint8_t system, std::uint16_t answer = 0)
    {
        // The mask has one bit per base, so base 7 answers with 0x80. Code 16 marks a good
        // acknowledgement.
        return bytesOf(encodeFrame(1u << base, system, basesim::replyPacket(base, 16, answer, 0)));
    }

    // Declared before port, so it is destroyed after it and the line outlives the host's end.
    BaseUnitSim sim;
    Rs232 port;
    std::size_t sent = 0;
};

TEST_F(BaseUnitSimTest, LineSettingsReadBack)
{
    const auto s = sim.lineSettings();
    EXPECT_EQ(19200u, s.baud);
    EXPECT_EQ(8u, s.dataBits);
    EXPECT_EQ('N', s.parity);
    EXPECT_EQ(2u, s.stopBits);
}

TEST_F(BaseUnitSimTest, AcknowledgesACommandOfOneBase)
{
    // The answer comes back in the upper half of the packet, 0x12341000, and so as 34 12 on the
    // line.
    sim.setAckAnswer(0x1234);
    send({encodeFrame(0x01, 1, 0x0E000004)});
    EXPECT_EQ("54 00 26 01 01 00 10 34 12 7E", hexText(receive(10)));
    const auto frames = sim.frames();
    ASSERT_EQ(1u, frames.size());
    EXPECT_EQ('C', frames[0].layout);
    EXPECT_EQ(4u, frames[0].op);
    EXPECT_EQ(0x01, frames[0].mask);

    // Probe side, relayed by master base 1: acknowledged from there.
    sim.setAckAnswer(0);
    send({encodeFrame(0x02, 0, 0xAF200060)});
    EXPECT_EQ(ack(1, 0), receive(10));
}

TEST_F(BaseUnitSimTest, NoAnswerToSeveralBasesNoneOrCarrierOps)
{
    // The first six frames must stay unanswered. An answer to one of them would arrive ahead of
    // base 7's and fail the comparison, so no timeout is needed to show silence.
    send({
        encodeFrame(0x03, 1, 0x0E000004),  // two bases
        encodeFrame(0xFF, 1, 0x0E000006),  // every base
        encodeFrame(0x00, 1, 0x0E000004),  // none
        encodeFrame(0x04, 1, 0x0E000030),  // op 48
        encodeFrame(0x04, 1, 0x0E000031),  // op 49
        encodeFrame(0x04, 1, 0x0E000032),  // op 50
        encodeFrame(0x80, 1, 0x0E000033),  // op 51, base 7: answered
    });
    // The first bytes back are the answer of the last frame.
    EXPECT_EQ(ack(7, 1), receive(10));
    // Frames without an answer are still decoded and recorded.
    EXPECT_EQ(7u, sim.frames().size());
}

TEST_F(BaseUnitSimTest, ReadOfNWordsGetsTwiceNDataBytesLowFirst)
{
    // Puts the base into the top four bits, so each word tells who was asked and where: base 2 at
    // 128 gives 0x2080.
    sim.setMemoryReader([](std::uint8_t base, std::uint16_t address) {
        return static_cast<std::uint16_t>(base << 12 | address);
    });
    // Base 2 reads 3 words from 128: layout B, read flag, data = 3.
    send({encodeFrame(0x04, 1, 0x10800003)});
    // Three words are six data bytes, each in a frame of its own: 6 * 10 = 60.
    const Bytes got = receive(60);
    // Addresses count bytes, so consecutive words lie 2 apart.
    const std::uint16_t words[] = {0x2080, 0x2082, 0x2084};
    for (int i = 0; i < 6; ++i) {
        const std::uint16_t w = words[i / 2];
        // An even i takes the low byte: 0x2080 arrives as 0x80, then 0x20.
        const std::uint8_t byte = i % 2 ? w >> 8 : w & 0xFF;
        EXPECT_EQ(bytesOf(encodeFrame(0x04, 1, basesim::replyPacket(2, 4, 0, byte))),
                  Bytes(got.begin() + 10 * i, got.begin() + 10 * i + 10))
            << i;
    }
}

TEST_F(BaseUnitSimTest, InjectedFaults)
{
    const auto trigger = encodeFrame(0x01, 1, 0x0E000004);
    // Each fault is armed for a set number of uses, and the next step relies on it being spent.
    // Here the first trigger is lost and the second is acknowledged.
    sim.dropFrames(1);
    send({trigger, trigger});
    EXPECT_EQ(ack(0, 1), receive(10)) << "one answer for two frames";

    sim.badAcks(1);
    send({trigger});
    // A bad acknowledgement has code 8 in place of 16; the rest of the frame is the same.
    EXPECT_EQ(bytesOf(encodeFrame(0x01, 1, basesim::replyPacket(0, 8, 0, 0))), receive(10));

    sim.wrongChecksums(1);
    send({trigger});
    Bytes expected = ack(0, 1);
    // Byte 9 is the checksum; a wrong one is the right one plus 1.
    ++expected[9];
    EXPECT_EQ(expected, receive(10));

    sim.garbageBeforeNextAnswer({0x54, 0x00, 0x13});
    send({trigger});
    expected = ack(0, 1);
    expected.insert(expected.begin(), {0x54, 0x00, 0x13});
    // Three garbage bytes ahead of a 10-byte answer.
    EXPECT_EQ(expected, receive(13));

    // A read of one word: the first byte from the probe side, two extra bytes.
    sim.wrongSideData();
    sim.extraDataBytes(2);
    send({encodeFrame(0x01, 1, 0x10800001)});
    // One word gives two data bytes, and two extra ones follow: four frames. The memory is still
    // zero, so the real bytes are 0 and the extra ones stand out as 0xEE. The system bit is 0 in
    // the first frame only; the third frame is not compared.
    const Bytes got = receive(40);
    EXPECT_EQ(bytesOf(encodeFrame(0x01, 0, basesim::replyPacket(0, 4, 0, 0))),
              Bytes(got.begin(), got.begin() + 10));
    EXPECT_EQ(bytesOf(encodeFrame(0x01, 1, basesim::replyPacket(0, 4, 0, 0))),
              Bytes(got.begin() + 10, got.begin() + 20));
    EXPECT_EQ(bytesOf(encodeFrame(0x01, 1, basesim::replyPacket(0, 4, 0, 0xEE))),
              Bytes(got.begin() + 30, got.end()));
}

TEST_F(BaseUnitSimTest, HostGarbageIsSkipped)
{
    // The garbage holds the start byte twice, the second time right before the frame's own 0x54.
    // The decoder has to give up a false start one byte at a time, or it would swallow the
    // beginning of the frame.
    Bytes bytes{0x54, 0x99, 0x54};
    const auto f = encodeFrame(0x08, 1, 0x0E000034);
    bytes.insert(bytes.end(), f.begin(), f.end());
    // Sent past send(), which counts whole frames and would leave the garbage out.
    sendAll(bytes);
    sim.waitForFrames(1);
    EXPECT_EQ(3u, sim.droppedBytes());
    EXPECT_EQ(52u, sim.frames().at(0).op);
    EXPECT_EQ(ack(3, 1), receive(10));
}

TEST_F(BaseUnitSimTest, RawBytesToTheHost)
{
    const Bytes press = bytesOf(encodeFrame(0x01, 0, basesim::replyPacket(0, 0, 0, 0x40)));
    // The bytes must reach the host unchanged, with no request before them.
    sim.sendRaw(press);
    EXPECT_EQ(press, receive(10));
}

TEST_F(BaseUnitSimTest, WordMemoriesOfBasesAndProbes)
{
    // Base 2 writes 0xBEEF at 300 (layout B, address 0), probe 5 behind base 1
    // writes 0x1234 at 300 (address bits 5): separate memories.
    send({encodeFrame(0x04, 1, 0x012CBEEF), encodeFrame(0x02, 0, 0xA12C1234)});
    EXPECT_EQ(ack(2, 1), receive(10));
    EXPECT_EQ(ack(1, 0), receive(10));
    // The first argument is the system bit: 1 for the base side, 0 for the probe side. Probe 2
    // stays at 0 although base 2 was written.
    EXPECT_EQ(0xBEEF, sim.memoryWord(1, 2, 300));
    EXPECT_EQ(0x1234, sim.memoryWord(0, 5, 300));
    EXPECT_EQ(0, sim.memoryWord(0, 2, 300));
    // A read of one word of the probe: two data bytes on the probe side.
    send({encodeFrame(0x02, 0, 0xB12C0001)});
    EXPECT_EQ(bytesOf(encodeFrame(0x02, 0, basesim::replyPacket(1, 4, 0, 0x34))), receive(10));
    EXPECT_EQ(bytesOf(encodeFrame(0x02, 0, basesim::replyPacket(1, 4, 0, 0x12))), receive(10));
    // A word set directly is what a read over the line returns: address 0x12E is 302, and 0x5566
    // comes as 0x66, then 0x55.
    sim.setMemoryWord(1, 2, 302, 0x5566);
    send({encodeFrame(0x04, 1, 0x112E0001)});
    EXPECT_EQ(bytesOf(encodeFrame(0x04, 1, basesim::replyPacket(2, 4, 0, 0x66))), receive(10));
    EXPECT_EQ(bytesOf(encodeFrame(0x04, 1, basesim::replyPacket(2, 4, 0, 0x55))), receive(10));
}

TEST_F(BaseUnitSimTest, TemperaturesResetsAndLeds)
{
    sim.setAckAnswer(7);
    // Queued values are handed out in order and take the place of the general answer, 7, which
    // returns when the queue is empty.
    sim.queueTemperatures(1, {16380, 2500});
    // Camera 1 (op 54) twice, then once more from the empty queue; camera 0 (op 53).
    send({encodeFrame(0x01, 1, 0x0E000036)});
    EXPECT_EQ(ack(0, 1, 16380), receive(10));
    send({encodeFrame(0x01, 1, 0x0E000036)});
    EXPECT_EQ(ack(0, 1, 2500), receive(10));
    // Operation 0x35 asks camera 0, for which nothing was queued, so it gets 7 as well.
    send({encodeFrame(0x01, 1, 0x0E000036), encodeFrame(0x01, 1, 0x0E000035)});
    EXPECT_EQ(ack(0, 1, 7), receive(10));
    EXPECT_EQ(ack(0, 1, 7), receive(10));
    EXPECT_EQ(0u, sim.temperaturesLeft(1));

    // A base reset gets only a reset packet: version in bits 7-0, CRC in 23-16.
    sim.setResetAnswer(0x35, 0xAB);
    send({encodeFrame(0x08, 1, 0x0E00FFF0)});
    // Base 3 with code 7 gives 3 << 13 | 7 << 8 = 0x6700, with 0x35 below and 0xAB above. No
    // acknowledgement comes before it.
    EXPECT_EQ(bytesOf(encodeFrame(0x08, 1, 0x00AB6735)), receive(10));
    // A probe reset (probe 2 behind base 0): only the probe's wake-up.
    send({encodeFrame(0x01, 0, 0x4E00FFF0)});
    // The command went to mask 0x01, the relaying base, but the answer has mask 0x04, the bit of
    // probe 2 itself.
    EXPECT_EQ(bytesOf(encodeFrame(0x04, 0, basesim::replyPacket(2, 15, 0, 0))), receive(10));

    // Red on, green on, red off for probe 3.
    send({encodeFrame(0x01, 0, 0x6E000060), encodeFrame(0x01, 0, 0x6E000062),
          encodeFrame(0x01, 0, 0x6E000061)});
    // Three acknowledgements of 10 bytes each.
    receive(30);
    EXPECT_FALSE(sim.ledOn(3, true));
    EXPECT_TRUE(sim.ledOn(3, false));
    const auto ops = sim.probeOps();
    // The probe reset sent before is recorded too, as operation 0xFFF0 = 65520, so the LED
    // operations start at index 1.
    ASSERT_EQ(4u, ops.size());
    EXPECT_EQ(65520u, ops[0].op);
    EXPECT_EQ(3, ops[1].probe);
    EXPECT_EQ(96u, ops[1].op);
    EXPECT_EQ(97u, ops[3].op);
}

TEST_F(BaseUnitSimTest, UnitPacketsOnRequest)
{
    sim.pressButton(4, basesim::kNextButtonCode);
    // Probe 4 gives mask 1 << 4 = 0x10 and 4 << 13 = 0x8000 in the packet.
    EXPECT_EQ(bytesOf(encodeFrame(0x10, 0, 0x00008080)), receive(10));
    sim.shutDownProbe(1);
    // Code 31 from probe 1: 1 << 13 | 31 << 8 = 0x3F00.
    EXPECT_EQ(bytesOf(encodeFrame(0x02, 0, 0x00003F00)), receive(10));
    sim.setResetAnswer(0x12, 0x34);
    sim.hardwareReset(6);
    EXPECT_EQ(bytesOf(encodeFrame(0x40, 1, 0x0034C712)), receive(10));
}

TEST_F(BaseUnitSimTest, NewLogicalAddressTakesEffectOnTheReset)
{
    sim.setResetAnswer(0, 0x19, 0x77);
    // Word 4 of unit 0 names address 5; the unit still answers at 0.
    send({encodeFrame(0x01, 1, 0x00040020)});
    EXPECT_EQ(ack(0, 1), receive(10));
    EXPECT_EQ(0, sim.logicalAddress(0));
    // Its reset packet comes from 5, and from then on it answers there only.
    send({encodeFrame(0x01, 1, 0x0E00FFF0)});
    // Address 5 shows twice: as mask 0x20 and as 5 << 13 in the packet, which with code 7 makes
    // 0xA700.
    EXPECT_EQ(bytesOf(encodeFrame(0x20, 1, 0x0077A719)), receive(10));
    EXPECT_EQ(5, sim.logicalAddress(0));
    // Nobody listens at address 0 any more, so the one answer is that of the second frame.
    send({encodeFrame(0x01, 1, 0x0E000034), encodeFrame(0x20, 1, 0x0E000034)});
    EXPECT_EQ(ack(5, 1), receive(10));
    // State is looked up by unit number, which stays 0 although the unit now answers at address 5.
    EXPECT_TRUE(sim.unitState(0).camerasOn);
    // A hardware reset of the unit also comes from its address.
    sim.hardwareReset(0);
    EXPECT_EQ(bytesOf(encodeFrame(0x20, 1, 0x0077A719)), receive(10));
}

TEST_F(BaseUnitSimTest, RadioPacketIsTakenByItsPhysicalAddress)
{
    send({encodeFrame(0x04, 1, 0x00001234)});  // unit 2: physical address 0x1234
    EXPECT_EQ(ack(2, 1), receive(10));
    sim.setResetAnswer(0x16, 0);
    // The mask names every base, but the lower half of the packet, 0x1234, picks the unit. The
    // byte 0x73 holds both channels and lands in that unit's word 2.
    send({encodeFrame(0xFF, 1, 0x18731234)});  // receive 7, transmit 3
    EXPECT_EQ(bytesOf(encodeFrame(0x04, 1, basesim::replyPacket(2, 7, 0, 0x16))), receive(10));
    EXPECT_EQ(0x73, sim.memoryWord(1, 2, 2));
    EXPECT_EQ(0, sim.memoryWord(1, 0, 2));
    // No unit of that physical address: nothing comes back.
    send({encodeFrame(0xFF, 1, 0x18554321), encodeFrame(0x02, 1, 0x0E000004)});
    EXPECT_EQ(ack(1, 1), receive(10));
    EXPECT_EQ(1u, sim.unitState(1).triggers);
}

TEST_F(BaseUnitSimTest, OperationsAndStoredDataAreKeptForInspection)
{
    // Operations 1, 2 and 5 set the three flags, and operation 16 carries the pulse count in bits
    // 23-16, 0x32 = 50. Operations 0, 3 and 6 further down clear the flags again.
    send({encodeFrame(0x08, 1, 0x0E000001), encodeFrame(0x08, 1, 0x0E000002),
          encodeFrame(0x08, 1, 0x0E000005), encodeFrame(0x08, 1, 0x0E320010)});
    receive(40);
    basesim::UnitState u = sim.unitState(3);
    EXPECT_TRUE(u.measureMode);
    EXPECT_TRUE(u.oneShot);
    EXPECT_TRUE(u.master);
    EXPECT_EQ(50u, u.pulseCount);
    send({encodeFrame(0x08, 1, 0x0E000000), encodeFrame(0x08, 1, 0x0E000003),
          encodeFrame(0x08, 1, 0x0E000006)});
    receive(30);
    u = sim.unitState(3);
    EXPECT_FALSE(u.measureMode);
    EXPECT_FALSE(u.oneShot);
    EXPECT_FALSE(u.master);

    // Stored data starts at address 128, low byte first: 1 and 2 form 0x0201, and the odd last
    // byte is filled up to 0x0003.
    sim.setStoredData(3, {1, 2, 3});
    EXPECT_EQ(0x0201, sim.memoryWord(1, 3, 128));
    EXPECT_EQ(0x0003, sim.memoryWord(1, 3, 130));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), sim.storedData(3, 3));
}

}  // namespace
