#include "devices/probe/ProbeChecksum.h"

#include <array>

namespace {

// Remainder of each byte value, bits taken least significant first.
constexpr std::array<std::uint16_t, 256> makeProbeCrcTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned int byte = 0; byte < 256; ++byte) {
        std::uint16_t r = static_cast<std::uint16_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            r = static_cast<std::uint16_t>((r & 1u) ? (r >> 1) ^ 0xA001u : r >> 1);
        table[byte] = r;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kProbeCrcTable = makeProbeCrcTable();
static_assert(kProbeCrcTable[1] == 0xC0C1 && kProbeCrcTable[255] == 0x4040, "CRC-16/IBM table");

}  // namespace

std::uint16_t probeCrc16(const unsigned char* bytes, std::size_t length)
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i)
        crc = static_cast<std::uint16_t>((crc >> 8) ^ kProbeCrcTable[(crc ^ bytes[i]) & 0xFFu]);
    return crc;
}
