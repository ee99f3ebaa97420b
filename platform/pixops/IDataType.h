#pragma once

#include <cstddef>

// Pixel and kernel element types, by their library code.
enum class IDataType : int {
    UChar = 2,    // 8-bit unsigned
    UShort = 8,   // 16-bit unsigned
    Float = 64,    // 32-bit float
    Double = 128,  // 64-bit float (our own code, for exact intermediate images)
};

// Bytes per element; raises std::invalid_argument for an unknown code.
std::size_t dataTypeSize(IDataType type);
// True for the floating-point types.
bool isFloatingDataType(IDataType type);

namespace pixops_detail {
// One element at p as a double.
double readElement(IDataType type, const unsigned char* p);
// Stores value at p: integer types round to the nearest value and saturate
// (NaN gives 0), Float rounds to single precision.
void writeElement(IDataType type, unsigned char* p, double value);
}  // namespace pixops_detail
