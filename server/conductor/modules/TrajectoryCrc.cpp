/*
 * Runs the same reflected CRC two ways: one table step per byte, with the table built at compile
 * time from the polynomial, and a plain loop over the bits that needs no table.
 */
#include "server/conductor/modules/TrajectoryCrc.h"

#include <array>

namespace {

constexpr std::uint16_t kTrajectoryCrcPoly = 0xA001;

// Shifts the 8 low bits of r out, least significant first.
constexpr std::uint16_t trajectoryCrcOfByte(std::uint16_t r)
{
    // Byte 0x80 shifts down to 1 in seven steps and the eighth gives 0xA001, its table entry.
    for (int bit = 0; bit < 8; ++bit)
        r = static_cast<std::uint16_t>((r & 1u) ? (r >> 1) ^ kTrajectoryCrcPoly : r >> 1);
    return r;
}

constexpr std::array<std::uint16_t, 256> makeTrajectoryCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned int byte = 0; byte < 256; ++byte)
        table[byte] = trajectoryCrcOfByte(static_cast<std::uint16_t>(byte));
    return table;
}

constexpr std::array<std::uint16_t, 256> kTrajectoryCrcTable = makeTrajectoryCrcTable();

}  // namespace

// Zero bytes return crc unchanged, and feeding a buffer in pieces gives the same result as one
// call.
std::uint16_t trajectoryCrc16(const unsigned char* bytes, std::size_t length, std::uint16_t crc)
{
    // crc = (crc >> 8) ^ T[(crc ^ b) & 0xFF]
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kTrajectoryCrcTable[(crc ^ bytes[i]) & 0xFFu]);
    return crc;
}

std::uint16_t trajectoryCrc16Bitwise(const unsigned char* bytes, std::size_t length,
                                     std::uint16_t crc)
{
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint16_t>((crc & 1u) ? (crc >> 1) ^ kTrajectoryCrcPoly : crc >> 1);
    }
    return crc;
}
