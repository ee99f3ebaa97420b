#pragma once

#include <cstddef>
#include <cstdint>

// CRC-16 of probe data (the IBM form): polynomial 0x8005 reflected (0xA001),
// initial value 0, input and output reflected, no final XOR. "123456789"
// gives 0xBB3D.
std::uint16_t probeCrc16(const unsigned char* bytes, std::size_t length);
