#pragma once

// Header-only so that the sensor data library, which does not link the serial
// link, shares the same check word.

#include <boost/crc.hpp>
#include <cstddef>

namespace osc {

// CRC-16 of the stored-data records (polynomial 0x8005 reflected, initial
// value 0, no final XOR): 0xBB3D for the text "123456789". Table-driven; boost
// builds the table once.
inline unsigned short storedDataCrc(const unsigned char* data, std::size_t size)
{
    boost::crc_optimal<16, 0x8005, 0, 0, true, true> crc;
    crc.process_bytes(data, size);
    return crc.checksum();
}

// Whether the word stored little-endian right after the first size bytes of
// data is their check word.
inline bool storedDataCrcMatches(const unsigned char* data, std::size_t size)
{
    const unsigned short stored = static_cast<unsigned short>(data[size] | (data[size + 1] << 8));
    return stored == storedDataCrc(data, size);
}

}  // namespace osc
