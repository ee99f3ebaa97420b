#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16/IBM (also known as CRC-16/LHA): polynomial 0x8005 processed
// reflected as 0xA001, initial value 0, input and output reflected, no final
// XOR; "123456789" gives 0xBB3D. Continues from `crc` (0 to start).
std::uint16_t trajectoryCrc16(const unsigned char* bytes, std::size_t length,
                              std::uint16_t crc = 0);
// The same CRC one bit at a time, kept as the reference of the table form.
std::uint16_t trajectoryCrc16Bitwise(const unsigned char* bytes, std::size_t length,
                                     std::uint16_t crc = 0);
