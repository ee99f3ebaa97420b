/*
 * Maps each element type to its size and kind, and converts single elements between raw bytes and
 * double. Reading widens the stored value without loss; writing goes through saturate for the
 * integer types, so an out-of-range result is clamped instead of wrapping. Each switch lists the
 * enum values without a default, and a code outside them falls through to the throw at the end.
 */
#include "platform/pixops/IDataType.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>

std::size_t dataTypeSize(IDataType type)
{
    switch (type) {
        case IDataType::UChar:
            return 1;
        case IDataType::UShort:
        case IDataType::Short:
            return 2;
        case IDataType::Float:
            return 4;
        case IDataType::Double:
            return 8;
    }
    throw std::invalid_argument("Unknown data type");
}

bool isFloatingDataType(IDataType type)
{
    switch (type) {
        case IDataType::Float:
        case IDataType::Double:
            return true;
        case IDataType::UChar:
        case IDataType::UShort:
        case IDataType::Short:
            return false;
    }
    throw std::invalid_argument("Unknown data type");
}

namespace {

template <class T>
T load(const unsigned char* p)
{
    T v;
    // Copying the bytes lets p have any alignment, which a read through a cast pointer would not.
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(unsigned char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

template <class T>
T saturate(double value)
{
    // NaN has to leave first: it fails both range tests below, and casting it to an integer type
    // is undefined.
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);
    // Clamping comes before the cast because casting a double outside T's range is undefined. For
    // 8 bits, 300.2 rounds to 300 and gives 255, and -7 gives 0.
    if (r <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (r >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

}  // namespace

namespace pixops_detail {

void throwUnknownDataType()
{
    throw std::invalid_argument("Unknown data type");
}

double readElement(IDataType type, const unsigned char* p)
{
    switch (type) {
        case IDataType::UChar:
            return *p;
        case IDataType::UShort:
            return load<std::uint16_t>(p);
        case IDataType::Short:
            return load<std::int16_t>(p);
        case IDataType::Float:
            return load<float>(p);
        case IDataType::Double:
            return load<double>(p);
    }
    throw std::invalid_argument("Unknown data type");
}

void writeElement(IDataType type, unsigned char* p, double value)
{
    switch (type) {
        case IDataType::UChar:
            *p = saturate<std::uint8_t>(value);
            return;
        case IDataType::UShort:
            store(p, saturate<std::uint16_t>(value));
            return;
        case IDataType::Short:
            store(p, saturate<std::int16_t>(value));
            return;
        case IDataType::Float:
            store(p, static_cast<float>(value));
            return;
        case IDataType::Double:
            store(p, value);
            return;
    }
    throw std::invalid_argument("Unknown data type");
}

}  // namespace pixops_detail
