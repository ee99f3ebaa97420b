#include "comm/netlink/StreamConverter.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "comm/netlink/PacketReader.h"
#include "comm/oadi/StPacket.h"
#include "testing/OadiTestSupport.h"
#include "testing/TestSupport.h"

using ows::PacketReader;
using testsupport::makePacket;
using testsupport::PacketValue;
using testsupport::valueOf;

namespace {

const PacketReader::LogLevels kQuietLevels{60000, 60000};

// One call of streamToPacket: its result and, for a packet, what it read.
struct Step {
    int result;
    PacketValue packet;
    bool operator==(const Step& o) const { return result == o.result && packet == o.packet; }
};

std::ostream& operator<<(std::ostream& os, const Step& s)
{
    return os << s.result << " " << s.packet;
}

// Reads `in` as the TCP sides do: again on the residue until it is empty or
// the packet's end has not arrived. Gives the steps and leaves the residue.
std::vector<Step> readAll(std::string in, std::string& residue)
{
    std::vector<Step> steps;
    for (;;) {
        oadi::StPacket packet;
        const int result = ows::streamToPacket(in, packet, residue);
        steps.push_back({result, result == 0 ? valueOf(packet) : PacketValue{}});
        if (residue.empty() || result == 2) return steps;
        EXPECT_LT(residue.size(), in.size());
        in = residue;
    }
}

std::vector<PacketValue> readPieces(const std::vector<std::string>& pieces, std::string* pending)
{
    PacketReader reader(kQuietLevels);
    std::deque<oadi::StPacket> out;
    for (const auto& piece : pieces) reader.append(piece.data(), piece.size(), out);
    if (pending) *pending = reader.pending();
    std::vector<PacketValue> values;
    for (const auto& p : out) values.push_back(valueOf(p));
    return values;
}

std::vector<PacketValue> packetsOf(const std::vector<Step>& steps)
{
    std::vector<PacketValue> packets;
    for (const auto& s : steps)
        if (s.result == 0) packets.push_back(s.packet);
    return packets;
}

}  // namespace

// Each text read through to its end, then through a reader whole and split at
// every position: the same packets and the same bytes left over.
TEST(StreamConverter, ReadingTable)
{
    struct Case {
        std::string in;
        std::vector<Step> steps;
        std::string residue;
    };
    const std::string nul("<5\0,a\0b>\r\n", 10);
    const std::vector<Case> cases = {
        {"<12>\r\n", {{0, {12, {}}}}, ""},
        {"<12,>\r\n", {{0, {12, {""}}}}, ""},
        {"<8,a,,b>\r\n<9>\r\n", {{0, {8, {"a", "", "b"}}}, {0, {9, {}}}}, ""},
        {"xyz<5>\r\n", {{1, {}}, {0, {5, {}}}}, ""},
        {"xyz", {{1, {}}}, ""},
        {"<5,abc", {{2, {}}}, "<5,abc"},
        {"<5,abc>\r\n", {{0, {5, {"abc"}}}}, ""},
        {"<5,a<6", {{3, {}}, {2, {}}}, "<6"},
        // A "<" always begins a packet: the one before it is broken.
        {"<5,a<6>\r\n", {{3, {}}, {0, {6, {}}}}, ""},
        // A bad id costs only its own packet.
        {"<abc>\r\n<7>\r\n", {{3, {}}, {0, {7, {}}}}, ""},
        {"<<7>\r\n", {{3, {}}, {0, {7, {}}}}, ""},
        {"<0>\r\n", {{3, {}}}, ""},
        {"<99999999999>\r\n<4>\r\n", {{3, {}}, {0, {4, {}}}}, ""},
        {"<-3,x>\r\n", {{0, {-3, {"x"}}}}, ""},
        {"< 7>\r\n", {{0, {7, {}}}}, ""},
        {"<12abc,q>\r\n", {{0, {12, {"q"}}}}, ""},
        {"<5,a>\r<6>\r\n", {{3, {}}, {0, {6, {}}}}, ""},
        {"<5,a>\n>\r>\r\n", {{0, {5, {"a>\n>\r"}}}}, ""},
        {"<8,a%2Cb,x%3E%0D%0Ay,50%25>\r\n", {{0, {8, {"a,b", "x>\r\ny", "50%"}}}}, ""},
        {"<8,%41%2c%,%2,%>\r\n", {{0, {8, {"%41%2c%", "%2", "%"}}}}, ""},
        {nul, {{0, {5, {std::string("a\0b", 3)}}}}, ""},
        // Arguments across 16-byte blocks: an escape and its separator in one
        // block, an escape carried into the next, a plain one after them.
        {"<7,0123456789abcd%25,efghijklmnopqrstuvwxyz%2C,x,%3C0123456789abcdefghij,>\r\n",
         {{0, {7, {"0123456789abcd%", "efghijklmnopqrstuvwxyz,", "x", "<0123456789abcdefghij", ""}}}},
         ""},
        {"junk<", {{1, {}}, {2, {}}}, "<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string residue;
        EXPECT_EQ(readAll(c.in, residue), c.steps);
        EXPECT_EQ(residue, c.residue);
        const auto packets = packetsOf(c.steps);
        for (std::size_t k = 0; k <= c.in.size(); ++k) {
            std::string pending;
            EXPECT_EQ(readPieces({c.in.substr(0, k), c.in.substr(k)}, &pending), packets)
                << "split at " << k;
            EXPECT_EQ(pending, c.residue) << "split at " << k;
        }
    }
}

TEST(StreamConverter, WireFormByHand)
{
    const struct {
        oadi::StPacket packet;
        std::string wire;
    } cases[] = {
        {makePacket(8, {"a,b", "x>\r\ny", "50%"}), "<8,a%2Cb,x%3E%0D%0Ay,50%25>\r\n"},
        {makePacket(12), "<12>\r\n"},
        {makePacket(8, {"Client", "1.2.3"}), "<8,Client,1.2.3>\r\n"},
        {makePacket(-4, {"", ""}), "<-4,,>\r\n"},
        {makePacket(9, {"<tag>", std::string("\0\x97", 2)}),
         std::string("<9,%3Ctag%3E,\0\x97>\r\n", 18)},
        // Texts past 16 bytes, escaped bytes in the first block, the second
        // one and the tail, and none.
        {makePacket(5, {"ab%cdefghijklmnopqrs", "0123456789abcdef,x", "0123456789abcdef0123456789",
                        "0123456789abcdefghijklmnopqrstu\n"}),
         "<5,ab%25cdefghijklmnopqrs,0123456789abcdef%2Cx,0123456789abcdef0123456789,"
         "0123456789abcdefghijklmnopqrstu%0A>\r\n"},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        ows::packetToStream(c.packet, out);
        EXPECT_EQ(out, c.wire);
        // Put behind what a send buffer holds.
        ows::appendPacketToStream(c.packet, out);
        EXPECT_EQ(out, c.wire + c.wire);
    }
}

// Packets of every byte, written and read back through a reader fed in
// random pieces.
TEST(StreamConverter, RandomPacketsRoundTripInRandomSplits)
{
    std::mt19937 random(20240611);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 40; ++round) {
        std::vector<PacketValue> sent;
        std::string wire;
        for (int n = below(30); n >= 0; --n) {
            PacketValue value;
            do value.id = static_cast<int>(random());
            while (value.id == 0);
            oadi::StPacket packet(value.id);
            for (int a = below(5); a > 0; --a) {
                std::string arg;
                for (int len = below(12); len > 0; --len) arg += static_cast<char>(below(256));
                packet.addArg(arg);
                value.args.push_back(arg);
            }
            std::string text;
            ows::packetToStream(packet, text);
            wire += text;
            sent.push_back(value);
        }
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < wire.size();) {
            const std::size_t len = 1 + below(40);
            pieces.push_back(wire.substr(at, len));
            at += len;
        }
        std::string pending;
        EXPECT_EQ(readPieces(pieces, &pending), sent);
        EXPECT_EQ(pending, "");
    }
}

// A packet whose wire form passes the reader's limit is refused where it is
// written, with an Error, and the output is left as it was; one of exactly
// the limit is written and read back. Escaping counts: 352,263 bytes of ">"
// take three times as many on the wire.
TEST(StreamConverter, WireFormsPastTheReadersLimitAreRefused)
{
    const std::size_t frame = std::string("<18,>\r\n").size();
    const std::string fits(ows::kMaxWirePacketBytes - frame, 'a');
    std::string wire;
    ows::packetToStream(makePacket(18, {fits}), wire);
    ASSERT_EQ(wire.size(), ows::kMaxWirePacketBytes);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < wire.size(); at += 511) pieces.push_back(wire.substr(at, 511));
    std::string pending;
    EXPECT_EQ(readPieces(pieces, &pending), (std::vector<PacketValue>{{18, {fits}}}));

    struct Case {
        const char* what;
        std::string argument;
    };
    const Case cases[] = {{"one byte over", fits + "a"},
                          {"escaped past the limit", std::string(352263, '>')}};
    for (const Case& c : cases) {
        std::string out = "before";
        const std::string message =
            testsupport::errorMessage([&] { ows::packetToStream(makePacket(18, {c.argument}), out); });
        EXPECT_NE(message.find("packet 18 refused"), std::string::npos) << c.what << ": " << message;
        EXPECT_EQ(out, "before") << c.what;
        const std::string appending = testsupport::errorMessage(
            [&] { ows::appendPacketToStream(makePacket(18, {c.argument}), out); });
        EXPECT_NE(appending.find("packet 18 refused"), std::string::npos) << c.what;
        EXPECT_EQ(out, "before") << c.what;
    }
}
