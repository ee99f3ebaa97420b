#include "platform/pixops/IImage.h"

#include <cstring>
#include <limits>
#include <stdexcept>

IImage::IImage() = default;

IImage::IImage(const ISize& size, IDataType type)
{
    allocate(size, type);
}

IImage::~IImage() = default;

void IImage::allocate(const ISize& size, IDataType type)
{
    if (size.width < 0 || size.height < 0) throw std::invalid_argument("Negative image size");
    const std::size_t elem = dataTypeSize(type);
    const std::size_t w = static_cast<std::size_t>(size.width);
    const std::size_t h = static_cast<std::size_t>(size.height);
    if (w != 0 && h > std::numeric_limits<std::ptrdiff_t>::max() / elem / w)
        throw std::invalid_argument("Image too large");
    std::vector<unsigned char> storage(w * h * elem, 0);
    _storage.swap(storage);
    _size = size;
    _type = type;
    _elemSize = elem;
    _pitch = static_cast<std::ptrdiff_t>(w * elem);
    touch();
}

void IImage::zeroed()
{
    if (!_storage.empty()) std::memset(_storage.data(), 0, _storage.size());
    touch();
}

void IImage::checkIndex(int x, int y) const
{
    if (!contains(x, y)) throw std::out_of_range("Pixel outside the image");
}

void IImage::setPixel(int x, int y, double value)
{
    checkIndex(x, y);
    writePixel(x, y, value);
    touch();
}

double IImage::getPixel(int x, int y) const
{
    checkIndex(x, y);
    return readPixel(x, y);
}

double IImage::readPixel(int x, int y) const
{
    return pixops_detail::readElement(_type, pixelPtr(x, y));
}

void IImage::writePixel(int x, int y, double value)
{
    pixops_detail::writeElement(_type, pixelPtr(x, y), value);
}
