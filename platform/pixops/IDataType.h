#pragma once

#include <cstddef>
#include <cstdint>

// Pixel and kernel element types, by their library code.
enum class IDataType : int {
    UChar = 2,    // 8-bit unsigned
    UShort = 8,   // 16-bit unsigned
    Short = 16,   // 16-bit signed (gradients, products, reduced kernels)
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
// Raises std::invalid_argument "Unknown data type".
[[noreturn]] void throwUnknownDataType();

// Calls f with a null pointer of the element type of `type` (std::uint8_t,
// std::uint16_t, std::int16_t, float or double), so that an operator can run
// one typed loop per image instead of converting every pixel.
template <class F>
void visitDataType(IDataType type, F&& f)
{
    switch (type) {
        case IDataType::UChar:
            return f(static_cast<const std::uint8_t*>(nullptr));
        case IDataType::UShort:
            return f(static_cast<const std::uint16_t*>(nullptr));
        case IDataType::Short:
            return f(static_cast<const std::int16_t*>(nullptr));
        case IDataType::Float:
            return f(static_cast<const float*>(nullptr));
        case IDataType::Double:
            return f(static_cast<const double*>(nullptr));
    }
    throwUnknownDataType();
}
}  // namespace pixops_detail

