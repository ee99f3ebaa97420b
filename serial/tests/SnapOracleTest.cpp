// LineTalk's frame and packet codecs against the base-unit simulator's own.
#include <gtest/gtest.h>

#include <bitset>
#include <random>
#include <vector>

#include "platform/portlib/Rs232.h"
#include "platform/portlib/sim/BaseUnitSim.h"
#include "platform/portlib/sim/SnapCodec.h"
#include "serial/ComProtocolServer.h"
#include "serial/SNAPMsg.h"
#include "serial/SNAPProtocolServer.h"
#include "testing/SerialTestSupport.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A vector compares by length as well as content and is also the type sendAll takes, so a frame
// can be checked whole or sent.
Bytes bytesOf(const SNAPMsg& msg)
{
    return Bytes(msg.begin(), msg.end());
}

TEST(SnapOracleTest, RandomPacketsSurviveBothWays)
{
    // The fixed seed draws the same 2000 cases on each run, so the index printed on a failure
    // points to a case that can be repeated.
    std::mt19937 rng(38);
    SNAPProtocolServer frames;
    for (int i = 0; i < 2000; ++i) {
        const auto packet = static_cast<std::uint32_t>(rng());
        const auto address = static_cast<unsigned char>(rng());
        const auto system = static_cast<ComProtocol::System>(rng() & 1);

        SNAPMsg msg;
        frames.convert(std::bitset<32>(packet), address, system, msg);
        const auto decoded = basesim::decodeFrame(msg.begin());
        // Fatal, because the lines below dereference the decoded frame.
        ASSERT_TRUE(decoded) << i;
        EXPECT_EQ(packet, decoded->packet);
        EXPECT_EQ(address, decoded->address);
        EXPECT_EQ(static_cast<int>(system), decoded->system);

        // The other direction: the simulator frames the same three values, and its bytes must
        // equal LineTalk's before LineTalk decodes them. The argument order differs from convert,
        // which takes the packet first.
        const auto simFrame =
            basesim::encodeFrame(address, static_cast<std::uint8_t>(system), packet);
        EXPECT_EQ(Bytes(simFrame.begin(), simFrame.end()), bytesOf(msg));
        SNAPMsg back;
        std::copy(simFrame.begin(), simFrame.end(), back.begin());
        std::bitset<32> p;
        unsigned char a = 0;
        ComProtocol::System s = ComProtocol::ProbeSystem;
        ASSERT_TRUE(frames.convert(back, p, a, s));
        EXPECT_EQ(packet, p.to_ulong());
        EXPECT_EQ(address, a);
        EXPECT_EQ(system, s);

        // A wrong byte 1, 2 or 9 is refused by both.
        for (unsigned idx : {1u, 2u, 9u}) {
            SNAPMsg bad(msg);
            // The amount added is 1 to 255, so modulo 256 the byte always changes: 0xF0 + 0x20
            // gives 0x10. A plain random byte would equal the old one now and then and make the
            // refusal checks fail.
            bad[idx] = static_cast<unsigned char>(bad[idx] + 1 + rng() % 255);
            EXPECT_FALSE(basesim::decodeFrame(bad.begin())) << idx;
            EXPECT_FALSE(frames.convert(bad, p, a, s)) << idx;
        }
    }
}

TEST(SnapOracleTest, BuildersAgreeWithTheSimulatorsLayouts)
{
    ComProtocolServer packets;
    std::bitset<32> p;
    // 65520 is 0xFFF0, so the list also proves that an operation using the top of 16 bits comes
    // back whole.
    const int baseOps[] = {0, 1, 2, 3, 4, 5, 6, 32, 33, 34, 35, 48, 49, 50, 51, 52, 53, 54, 65520};
    for (int op : baseOps) {
        packets.makePacket(static_cast<ComProtocol::BaseOp>(op), p);
        const auto c = basesim::classify({1, 1, static_cast<std::uint32_t>(p.to_ulong())});
        EXPECT_EQ('C', c.layout) << op;
        EXPECT_EQ(static_cast<std::uint32_t>(op), c.op);
    }
    // The overload with an argument must be classified as D, not C, and hand back the argument
    // unchanged.
    packets.makePacket(ComProtocol::VolatileLightingPulseWidth, 77, p);
    auto c = basesim::classify({1, 1, static_cast<std::uint32_t>(p.to_ulong())});
    EXPECT_EQ('D', c.layout);
    EXPECT_EQ(77, c.argument);

    std::mt19937 rng(7);
    for (int i = 0; i < 500; ++i) {
        const auto address = static_cast<unsigned char>(rng() & 7);
        // The mask keeps bits 1 to 10, so addresses are even and at most 2046: 0x1235 becomes
        // 0x234.
        const auto memory = static_cast<unsigned short>(rng() & 0x7FE);
        const bool read = rng() & 1;
        const auto data = static_cast<unsigned short>(rng());
        packets.makePacket(address, memory, ComProtocol::DataMemory, read, data, p);
        c = basesim::classify({1, 1, static_cast<std::uint32_t>(p.to_ulong())});
        EXPECT_EQ('B', c.layout);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(memory, c.memoryAddress);
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(data, c.data);

        // Both fields are drawn from 0 to 15. Layout E must return all four bits, while layout A
        // below keeps only two of them.
        const auto b = static_cast<unsigned char>(rng() & 15),
                   cc = static_cast<unsigned char>(rng() & 15);
        packets.makePacket(address, data, b, cc, p);
        c = basesim::classify({1, 0, static_cast<std::uint32_t>(p.to_ulong())});
        EXPECT_EQ('E', c.layout);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(cc, c.c);

        const auto d = static_cast<std::uint32_t>(rng());
        // The inputs are deliberately wider than layout A's fields. The builder must cut d to its
        // low 21 bits and b and cc to their low two, so b = 13 comes back as 1, without spilling
        // into the neighbouring fields.
        packets.makePacket(ComProtocol::LCDFixedPointPosition, address, b, cc, d, p);
        c = basesim::classify({1, 0, static_cast<std::uint32_t>(p.to_ulong())});
        EXPECT_EQ('A', c.layout);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(d & 0x1FFFFF, c.op);
        EXPECT_EQ(b & 3, c.b);
        EXPECT_EQ(cc & 3, c.c);
    }
}

// A command built and framed by LineTalk goes through the serial port to the
// simulator; its acknowledgement comes back through the reader event and
// decodes.
TEST(SnapOracleTest, CommandThroughThePortAndBack)
{
    basesim::BaseUnitSim sim("COM2");
    // Set before the command is sent, so that the acknowledgement carries this value.
    sim.setAckAnswer(0x0BCD);
    Rs232 port;
    port.openPort("COM2", true);
    port.setSetting(19200, 8, 0, 2);

    ComProtocolServer packets;
    SNAPProtocolServer frames;
    std::bitset<32> packet;
    packets.makePacket(ComProtocol::ReadTemperatureCam1, packet);
    SNAPMsg out;
    // Unit 5 is expected as the single bit 1 << 5 = 0x20, both in the simulator's record and in
    // the address of the reply.
    frames.convert(packet, frames.getValidAddress(5), ComProtocol::BaseSystem, out);
    testsupport::sendAll(port, bytesOf(out));
    port.flush();

    // Ten bytes must make up one whole frame, since convert gets nothing else to decode.
    const Bytes answer = testsupport::receiveAll(port, 10);
    SNAPMsg in;
    std::copy(answer.begin(), answer.end(), in.begin());
    // The start values here and for type below differ from the expected ones, so a decoder that
    // leaves its outputs untouched fails the test.
    unsigned char address = 0;
    ComProtocol::System system = ComProtocol::ProbeSystem;
    ASSERT_TRUE(frames.convert(in, packet, address, system));
    EXPECT_EQ(0x20, address);
    EXPECT_EQ(ComProtocol::BaseSystem, system);
    unsigned char sender = 0;
    ComProtocol::ReceivedPacket type = ComProtocol::ButtonPress;
    std::uint32_t value = 0;
    // Needs the system that convert has just written, so the frame must be decoded before the
    // packet.
    ASSERT_TRUE(packets.decodePacket(packet, system, sender, type, value));
    EXPECT_EQ(5, sender);
    EXPECT_EQ(ComProtocol::GoodAcknowledge, type);
    // The simulator's answer travels in the upper 16 bits of the value; the lower half is not
    // checked.
    EXPECT_EQ(0x0BCDu, value >> 16);

    const auto seen = sim.frames();
    // Fatal, because seen[0] is read next. Exactly one frame also shows that the command was
    // neither split nor repeated.
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ('C', seen[0].layout);
    EXPECT_EQ(54u, seen[0].op);
    EXPECT_EQ(0x20, seen[0].mask);
}

}  // namespace
