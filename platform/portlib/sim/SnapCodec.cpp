/*
 * Builds and takes apart the ten-byte frames of the serial link and the 32-bit packets inside
 * them. Host bytes pass through decodeFrame and then classify, which picks a layout from bits
 * 28-27 and the system bit; replies go from replyPacket into encodeFrame. The functions share no
 * state.
 */
#include "platform/portlib/sim/SnapCodec.h"

#include <sstream>

namespace basesim {

namespace {

// The sync byte 0 and the checksum byte 9 stay out of the sum, so this works both before and after
// byte 9 is filled in.
std::uint8_t checksum(const std::uint8_t* bytes)
{
    unsigned sum = 0;
    for (int i = 1; i <= 8; ++i) sum += bytes[i];
    return static_cast<std::uint8_t>(sum);
}

}  // namespace

Frame encodeFrame(std::uint8_t address, std::uint8_t system, std::uint32_t packet)
{
    Frame f{0x54,
            0x00,
            0x26,
            address,
            system,
            static_cast<std::uint8_t>(packet),
            static_cast<std::uint8_t>(packet >> 8),
            static_cast<std::uint8_t>(packet >> 16),
            static_cast<std::uint8_t>(packet >> 24),
            0};
    f[9] = checksum(f.data());
    return f;
}

std::optional<FramePacket> decodeFrame(const std::uint8_t* bytes)
{
    // The caller must supply kFrameSize readable bytes, since no length is passed.
    if (bytes[0] != 0x54 || bytes[1] != 0x00 || bytes[2] != 0x26 || bytes[9] != checksum(bytes))
        return std::nullopt;
    FramePacket p;
    p.address = bytes[3];
    p.system = bytes[4] & 1;
    p.packet = std::uint32_t{bytes[5]} | std::uint32_t{bytes[6]} << 8 |
               std::uint32_t{bytes[7]} << 16 | std::uint32_t{bytes[8]} << 24;
    return p;
}

HostCommand classify(const FramePacket& frame)
{
    HostCommand c;
    c.mask = frame.address;
    c.system = frame.system;
    c.packet = frame.packet;
    const std::uint32_t p = frame.packet;
    const unsigned kind = (p >> 27) & 3;  // bits 28-27
    c.address = static_cast<std::uint8_t>(p >> 29);
    if (kind == 3) {
        c.layout = 'E';
        c.b = (p >> 20) & 15;
        c.c = (p >> 16) & 15;
        c.data = p & 0xFFFF;
    } else if (kind == 1 && frame.system == 1) {
        // Op 16 is layout D even when its argument is 0. Packet 0x08050010 gives D with op 16 and
        // argument 5; 0x0800FFF0 gives C with op 65520.
        if ((p & 0xFFFF) == 16 || (p & 0x00FF0000) != 0) {
            c.layout = 'D';
            c.op = p & 0xFF;
            c.argument = (p >> 16) & 0xFF;
        } else {
            c.layout = 'C';
            c.op = p & 0xFFFF;
        }
    } else if (kind == 1) {
        c.layout = 'A';
        c.group = (p >> 25) & 3;
        c.b = (p >> 23) & 3;
        c.c = (p >> 21) & 3;
        // Groups 0-2 are the operation themselves, which leaves the low 21 bits as an operand; in
        // group 3 those bits hold the operation.
        c.op = c.group < 3 ? c.group : (p & 0x1FFFFF);
        c.data = 0;
    } else {
        c.layout = 'B';
        c.read = ((p >> 28) & 1) != 0;
        // Bits 26-17 land in bits 10-1, so the address is even and at most 2046.
        c.memoryAddress = static_cast<std::uint16_t>((p >> 16) & 0x7FE);
        c.memoryType = (p >> 16) & 1;
        c.data = p & 0xFFFF;
    }
    return c;
}

std::string HostCommand::toString() const
{
    std::ostringstream s;
    s << "mask 0x" << std::hex << unsigned{mask} << std::dec << " system " << unsigned{system}
      << " layout " << layout;
    switch (layout) {
        case 'A':
            s << " probe " << unsigned{address} << " op " << op << " b " << unsigned{b} << " c "
              << unsigned{c} << " d " << (packet & 0x1FFFFF);
            break;
        case 'B':
            s << " unit " << unsigned{address} << (read ? " read " : " write ") << memoryAddress
              << " type " << unsigned{memoryType} << " data " << data;
            break;
        case 'C':
            s << " op " << op;
            break;
        case 'D':
            s << " op " << op << " argument " << unsigned{argument};
            break;
        default:
            s << " unit " << unsigned{address} << " a " << data << " b " << unsigned{b} << " c "
              << unsigned{c};
    }
    return s.str();
}

std::uint32_t replyPacket(std::uint8_t sender, std::uint8_t type, std::uint16_t high,
                          std::uint8_t low)
{
    // Sender 2 with type 16 gives 0x5000 in the low word. The masks keep an oversized sender or
    // type out of neighbouring fields.
    return std::uint32_t{high} << 16 | (std::uint32_t{sender} & 7) << 13 |
           (std::uint32_t{type} & 31) << 8 | low;
}

}  // namespace basesim
