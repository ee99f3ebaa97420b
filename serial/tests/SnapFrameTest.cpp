#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <vector>

#include "serial/ComProtocolServer.h"
#include "serial/SNAPMsg.h"
#include "serial/SNAPProtocolServer.h"
#include "testing/ByteTestValues.h"

using testsupport::hexBytes;
using testsupport::hexText;

namespace {

std::string hexOf(const SNAPMsg& msg)
{
    return hexText(msg.begin(), msg.size());
}

SNAPMsg frameOf(const std::string& hex)
{
    const auto bytes = hexBytes(hex);
    SNAPMsg msg;
    for (unsigned i = 0; i < msg.size(); ++i) msg[i] = bytes.at(i);
    return msg;
}

TEST(SNAPMsgTest, TenZeroedBytesCopiedByValue)
{
    SNAPMsg a;
    EXPECT_EQ(10u, a.size());
    EXPECT_EQ(10, a.end() - a.begin());
    EXPECT_EQ("00 00 00 00 00 00 00 00 00 00", hexOf(a));
    a[SNAPMsg::CRCIdx] = 0x3A;
    SNAPMsg b(a);
    b[SNAPMsg::SYNCIdx] = 0x54;
    EXPECT_EQ(0, a[SNAPMsg::SYNCIdx]) << "a copy has its own bytes";
    EXPECT_EQ(0x3A, b[SNAPMsg::CRCIdx]);
    SNAPMsg c;
    const unsigned char* before = c.begin();
    c = b;
    EXPECT_EQ(before, c.begin()) << "assignment keeps the buffer";
    EXPECT_EQ(hexOf(b), hexOf(c));
}

TEST(SNAPProtocolServerTest, SoftwareTriggerFrameOfBaseZero)
{
    ComProtocolServer packets;
    SNAPProtocolServer frames;
    std::bitset<32> packet;
    packets.makePacket(ComProtocol::SoftwareTrigger, packet);
    EXPECT_EQ(0x0E000004u, packet.to_ulong());
    SNAPMsg msg;
    frames.convert(packet, frames.getValidAddress(0), ComProtocol::BaseSystem, msg);
    EXPECT_EQ("54 00 26 01 01 04 00 00 0E 3A", hexOf(msg));
    EXPECT_EQ(0x54, SNAPProtocolServer::getSynchroByte());
}

TEST(SNAPProtocolServerTest, DecodesAndRejectsDamagedFrames)
{
    SNAPProtocolServer frames;
    std::bitset<32> packet;
    unsigned char address = 0;
    ComProtocol::System system = ComProtocol::ProbeSystem;
    // Probe side, address 0x80, packet 0x12345678; sum 0x26+0x80+0x78+0x56+0x34+0x12.
    ASSERT_TRUE(frames.convert(frameOf("54 00 26 80 00 78 56 34 12 BA"), packet, address, system));
    EXPECT_EQ(0x12345678u, packet.to_ulong());
    EXPECT_EQ(0x80, address);
    EXPECT_EQ(ComProtocol::ProbeSystem, system);

    // Only bit 0 of byte 4 counts: 0x03 is the base side.
    ASSERT_TRUE(frames.convert(frameOf("54 00 26 01 03 04 00 00 0E 3C"), packet, address, system));
    EXPECT_EQ(ComProtocol::BaseSystem, system);
    EXPECT_EQ(0x0E000004u, packet.to_ulong());

    const char* damaged[] = {
        "55 00 26 01 01 04 00 00 0E 3A",  // sync byte
        "54 01 26 01 01 04 00 00 0E 3B",  // byte 1 not 0, checksum fitted
        "54 00 27 01 01 04 00 00 0E 3B",  // byte 2 not 0x26, checksum fitted
        "54 00 26 01 01 04 00 00 0E 3B",  // checksum off by one
        "54 00 26 01 01 04 00 00 0E 39",
    };
    for (const char* hex : damaged) {
        std::bitset<32> p(0xCAFE);
        unsigned char a = 0x77;
        ComProtocol::System s = ComProtocol::ProbeSystem;
        EXPECT_FALSE(frames.convert(frameOf(hex), p, a, s)) << hex;
        EXPECT_EQ(0xCAFEu, p.to_ulong()) << hex;
        EXPECT_EQ(0x77, a) << hex;
        EXPECT_EQ(ComProtocol::ProbeSystem, s) << hex;
    }
}

TEST(SNAPProtocolServerTest, ValidAddressIsTheMaskOfOneBase)
{
    SNAPProtocolServer frames;
    for (unsigned n = 0; n < 8; ++n) EXPECT_EQ(1u << n, frames.getValidAddress(n)) << n;
    EXPECT_EQ(0x80, frames.getValidAddress(7));
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, frames.getValidAddress(8));
    EXPECT_EQ("", testing::internal::GetCapturedStdout()) << "quiet outside debug mode";
    frames.setDebugMode(true);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, frames.getValidAddress(255));
    EXPECT_EQ("Bad MasterBaseID :255\n", testing::internal::GetCapturedStdout());
}

struct ProbeCase {
    int op;
    std::uint32_t expected;  // address 5, b 2, c 1, d 0xFFFABCDE
};

TEST(ComProtocolServerTest, ProbeSideLayoutA)
{
    const ProbeCase cases[] = {
        {0, 0xA93ABCDE},
        {1, 0xAB3ABCDE},
        {2, 0xAD3ABCDE},
        {16, 0xAF200000},
        {17, 0xAF200001},
        {18, 0xAF200002},
        {19, 0xAF3ABCDE},
        {96, 0xAF200060},
        {97, 0xAF200061},
        {98, 0xAF200062},
        {99, 0xAF200063},
        {128, 0xAF200080},
        {129, 0xAF200081},
        {130, 0xAF200082},
        {65520, 0xAF20FFF0},
        {65535, 0xAF20FFFF},
        // Outside the list: the packet 0.
        {3, 0},
        {15, 0},
        {20, 0},
        {95, 0},
        {100, 0},
        {127, 0},
        {131, 0},
        {65519, 0},
        {65534, 0},
        {65536, 0},
        {-1, 0},
    };
    ComProtocolServer packets;
    for (const auto& c : cases) {
        std::bitset<32> packet(0xFFFFFFFF);
        packets.makePacket(static_cast<ComProtocol::LCDDriverOp>(c.op), 5, 2, 1, 0xFFFABCDE,
                           packet);
        EXPECT_EQ(c.expected, packet.to_ulong()) << "op " << c.op;
    }
    // Address, b and c keep their low bits only.
    std::bitset<32> packet;
    packets.makePacket(ComProtocol::RedLEDOn, 0xFD, 0xFE, 0xFD, 0, packet);
    EXPECT_EQ(0xAF200060u, packet.to_ulong());
}

TEST(ComProtocolServerTest, MemoryLayoutB)
{
    struct Case {
        unsigned char address;
        unsigned short memory;
        int type;
        bool read;
        unsigned short data;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {3, 300, 1, true, 0x1234, 0x712D1234},
        {3, 301, 1, true, 0x1234, 0x712D1234},   // bit 0 of the address dropped
        {3, 2048, 1, true, 0x1234, 0x70011234},  // bit 11 dropped
        {7, 48, 0, false, 0xABCD, 0xE030ABCD},
        {8, 0xFFFF, 0, false, 0, 0x07FE0000},  // address & 7, memory bits 10-1
        {0, 128, 0, true, 255, 0x108000FF},
    };
    ComProtocolServer packets;
    for (const auto& c : cases) {
        std::bitset<32> packet(0xFFFFFFFF);
        packets.makePacket(c.address, c.memory, static_cast<ComProtocol::MemoryType>(c.type),
                           c.read, c.data, packet);
        EXPECT_EQ(c.expected, packet.to_ulong()) << c.memory;
    }
}

TEST(ComProtocolServerTest, BaseSideLayoutsCAndD)
{
    const int listed[] = {0,  1,  2,  3,  4,  5,  6,  16, 32, 33,
                          34, 35, 48, 49, 50, 51, 52, 53, 54, 65520};
    ComProtocolServer packets;
    for (int op : listed) {
        std::bitset<32> packet(0xFFFFFFFF);
        packets.makePacket(static_cast<ComProtocol::BaseOp>(op), packet);
        EXPECT_EQ(0x0E000000u | static_cast<std::uint32_t>(op), packet.to_ulong()) << op;
        packets.makePacket(static_cast<ComProtocol::BaseOp>(op), 0xAB, packet);
        EXPECT_EQ(0x0EAB0000u | (static_cast<std::uint32_t>(op) & 0xFF), packet.to_ulong()) << op;
    }
    std::bitset<32> packet;
    packets.makePacket(ComProtocol::ResetBase, packet);
    EXPECT_EQ(0x0E00FFF0u, packet.to_ulong());
    packets.makePacket(ComProtocol::ResetBase, 1, packet);
    EXPECT_EQ(0x0E0100F0u, packet.to_ulong());
    packets.makePacket(ComProtocol::VolatileLightingPulseWidth, 0x20, packet);
    EXPECT_EQ(0x0E200010u, packet.to_ulong());
    for (int op : {7, 15, 17, 31, 36, 47, 55, 272, 65519, 65521, -1}) {
        std::bitset<32> p(0xFFFFFFFF);
        packets.makePacket(static_cast<ComProtocol::BaseOp>(op), p);
        EXPECT_EQ(0u, p.to_ulong()) << op;
        p.set();
        packets.makePacket(static_cast<ComProtocol::BaseOp>(op), 0xAB, p);
        EXPECT_EQ(0u, p.to_ulong()) << op;
    }
}

TEST(ComProtocolServerTest, RadioFrequencyLayoutE)
{
    ComProtocolServer packets;
    std::bitset<32> packet(0xFFFFFFFF);
    packets.makePacket(6, 0xBEEF, 0x1A, 0x25, packet);
    EXPECT_EQ(0xD8A5BEEFu, packet.to_ulong());
    packets.makePacket(15, 0, 0, 0, packet);
    EXPECT_EQ(0xF8000000u, packet.to_ulong());
}

TEST(ComProtocolServerTest, DecodesReceivedTypes)
{
    struct Case {
        std::uint32_t packet;
        unsigned char address;
        int type;
        std::uint32_t value;
        bool accepted;
    };
    const Case cases[] = {
        {0x1234B000, 5, 16, 0x1234B000, true},  // good ack from base 5, answer 0x1234
        {0x0000E4AB, 7, 4, 0x0000E4AB, true},   // data byte from 7
        {0x0000E5AB, 7, 5, 0x0000E5AB, true},
        {0x00560040, 0, 0, 0x00560040, true},  // button press
        {0x00AB2712, 1, 7, 0x00AB2712, true},  // reset
        {0x00000800, 0, 8, 0x00000800, true},
        {0x00000F00, 0, 15, 0x00000F00, true},
        {0xABCD1F77, 0, 31, 0x77, true},  // shut-down: low byte only
        {0x00000345, 0, 3, 0, false},
        {0xFFFF7EFF, 3, 30, 0, false},
    };
    ComProtocolServer packets;
    for (const auto& c : cases) {
        unsigned char address = 0xEE;
        ComProtocol::ReceivedPacket type = ComProtocol::ButtonPress;
        std::uint32_t value = 0xDEAD;
        EXPECT_EQ(c.accepted, packets.decodePacket(std::bitset<32>(c.packet),
                                                   ComProtocol::BaseSystem, address, type, value))
            << std::hex << c.packet;
        EXPECT_EQ(c.address, address) << std::hex << c.packet;
        EXPECT_EQ(c.type, static_cast<int>(type)) << std::hex << c.packet;
        EXPECT_EQ(c.value, value) << std::hex << c.packet;
    }
    // Accepted: exactly the eight types.
    std::vector<int> accepted;
    for (int t = 0; t < 32; ++t) {
        unsigned char a;
        ComProtocol::ReceivedPacket type;
        std::uint32_t v;
        if (packets.decodePacket(std::bitset<32>(static_cast<std::uint32_t>(t) << 8),
                                 ComProtocol::ProbeSystem, a, type, v))
            accepted.push_back(t);
    }
    EXPECT_EQ((std::vector<int>{0, 4, 5, 7, 8, 15, 16, 31}), accepted);
}

}  // namespace
