/*
 * Holds a private byte copy of a coefficient array and reads its elements back as doubles. The
 * constructor validates everything before copying, so the caller's data may go away afterwards and
 * getValue needs only an index check.
 */
#include "platform/pixops/IKernel.h"

#include <cstring>
#include <limits>
#include <stdexcept>

IKernel::IKernel(IDataType type, const void* data, int width, int height)
    : _type(type), _width(width), _height(height)
{
    if (width < 0 || height < 0) throw std::invalid_argument("Negative kernel size");
    // This also rejects an unknown type for an empty kernel.
    const std::size_t elem = dataTypeSize(type);
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // Division keeps the test itself from overflowing; the product below is then known to fit.
    if (w != 0 && h > std::numeric_limits<std::size_t>::max() / elem / w)
        throw std::invalid_argument("Kernel too large");
    const std::size_t bytes = w * h * elem;
    if (bytes != 0 && data == nullptr) throw std::invalid_argument("Null kernel data");
    _storage.resize(bytes);
    if (bytes != 0) std::memcpy(_storage.data(), data, bytes);
}

IKernel::~IKernel() = default;

double IKernel::getValue(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height)
        throw std::out_of_range("Element outside the kernel");
    const std::size_t elem = dataTypeSize(_type);
    // Rows are packed: with width 5, element (2, 1) has index 7, which is byte 14 for a 2-byte
    // type.
    const unsigned char* p =
        _storage.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(_width) +
                           static_cast<std::size_t>(x)) *
                              elem;
    return pixops_detail::readElement(_type, p);
}
