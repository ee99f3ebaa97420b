#pragma once

#include <cstddef>

namespace osc {

// CRC-16 of the stored-data records (polynomial 0x8005 reflected, initial
// value 0, no final XOR): 0xBB3D for the text "123456789".
unsigned short storedDataCrc(const unsigned char* data, std::size_t size);

}  // namespace osc
