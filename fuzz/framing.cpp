// Packet framing under arbitrary bytes. The first input byte seeds the sizes
// of the pieces in which the rest reaches a packet reader; the packets and
// the bytes left must be those of the same bytes read whole, and those of the
// plain reading loop. Every packet read must survive writing and reading
// back.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "comm/netlink/PacketReader.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzLogging.h"
#include "platform/mishap/Error.h"

namespace {

using fuzzinput::check;

const ows::PacketReader::LogLevels kFramingLevels{60000, 60000};

bool samePacket(const oadi::StPacket& a, const oadi::StPacket& b)
{
    return a.getMsgId() == b.getMsgId() && *a.getListArgs() == *b.getListArgs();
}

bool samePackets(const std::deque<oadi::StPacket>& a, const std::deque<oadi::StPacket>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!samePacket(a[i], b[i])) return false;
    return true;
}

// The reading loop of the TCP sides on the plain function.
std::deque<oadi::StPacket> readLoop(const std::string& bytes, std::string& left)
{
    std::deque<oadi::StPacket> packets;
    std::string in = bytes;
    left.clear();
    for (std::size_t calls = 0; !in.empty(); ++calls) {
        check(calls <= bytes.size() + 1);
        oadi::StPacket packet;
        std::string residue;
        const int result = ows::streamToPacket(in, packet, residue);
        check(result >= 0 && result <= 3);
        if (result == 2) {
            check(residue == in);
            left = in;
            return packets;
        }
        check(residue.size() < in.size());
        if (result == 0) packets.push_back(packet);
        in.swap(residue);
    }
    return packets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = fuzzlog::discardLogging();
    (void)quiet;
    if (size == 0) return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    ows::PacketReader whole(kFramingLevels);
    std::deque<oadi::StPacket> wholePackets;
    whole.append(bytes.data(), bytes.size(), wholePackets);

    ows::PacketReader split(kFramingLevels);
    std::deque<oadi::StPacket> splitPackets;
    for (std::size_t at = 0; at < bytes.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t piece = 1 + (seed >> 16) % 64;
        const std::size_t n = piece < bytes.size() - at ? piece : bytes.size() - at;
        split.append(bytes.data() + at, n, splitPackets);
        at += n;
        check(split.pending().size() <= ows::PacketReader::kMaxPendingBytes);
    }
    check(samePackets(wholePackets, splitPackets));
    check(whole.pending() == split.pending());

    std::string left;
    check(samePackets(readLoop(bytes, left), wholePackets));
    check(left == whole.pending());

    for (const auto& packet : wholePackets) {
        check(packet.getMsgId() != 0);
        std::string wire;
        // Escaping may take a packet past the limit: then it is refused.
        try {
            ows::packetToStream(packet, wire);
        } catch (const Error&) {
            check(packet.getMsgId() != 0 && wire.empty());
            continue;
        }
        check(wire.size() <= ows::kMaxWirePacketBytes);
        oadi::StPacket back;
        std::string residue;
        check(ows::streamToPacket(wire, back, residue) == ows::PacketRead);
        check(residue.empty() && samePacket(back, packet));
    }
    return 0;
}
