/*
 * Manages pixel memory and the access to it, for images that own their bytes and for images laid
 * over a caller's buffer. Size and type pass through setShape, which derives the element size and
 * the pitch that the address arithmetic relies on; allocate then sizes the owned storage from that
 * pitch. Public pixel access checks the index and goes on to readPixel and writePixel, which
 * don't. Methods that change pixels or layout finish with touch.
 */
#include "platform/pixops/IImage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

IBuffer::IBuffer() = default;

IBuffer::~IBuffer() = default;

void IBuffer::setDataPtr(void* data)
{
    // Assigning an empty block drops the image's own bytes; the caller's pointer is stored as it
    // is, and its size is not checked.
    _storage = PixelBlock();
    _data = static_cast<unsigned char*>(data);
    _borrowed = true;
}

void IBuffer::own(std::size_t bytes)
{
    // Only a reused block needs clearing. The storage never shrinks here, so going to a smaller
    // image and back needs no new block.
    if (bytes > _storage.capacity())
        _storage = PixelBlock(bytes);  // fresh: already zero
    else if (bytes != 0)
        std::memset(_storage.data(), 0, bytes);
    _data = _storage.data();
    _borrowed = false;
}

std::size_t IDataSize(const ISize& size, IDataType type)
{
    if (size.width < 0 || size.height < 0) throw std::invalid_argument("Negative image size");
    return dataTypeSize(type) * static_cast<std::size_t>(size.width) *
           static_cast<std::size_t>(size.height);
}

IImage::IImage() = default;

IImage::IImage(const ISize& size, IDataType type)
{
    allocate(size, type);
}

IImage::IImage(void* data, const ISize& size, IDataType type)
{
    // Only the layout is computed; no storage is allocated and the caller's pixels are not
    // cleared.
    setShape(size, type);
    _buffer.setDataPtr(data);
}

IImage::~IImage() = default;

void IImage::setShape(const ISize& size, IDataType type)
{
    if (size.width < 0 || size.height < 0) throw std::invalid_argument("Negative image size");
    const std::size_t elem = dataTypeSize(type);
    const std::size_t w = static_cast<std::size_t>(size.width);
    const std::size_t h = static_cast<std::size_t>(size.height);
    // Dividing the limit avoids the overflow that multiplying w, h and elem could cause, and w is
    // tested first because it is a divisor. The limit is that of ptrdiff_t, since the pitch and
    // row offsets are signed.
    if (w != 0 && h > static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / elem / w)
        throw std::invalid_argument("Image too large");
    // The fields change only after every check has passed, so a throw leaves the old shape intact.
    _size = size;
    _type = type;
    _elemSize = elem;
    _pitch = static_cast<std::ptrdiff_t>(w * elem);
}

void IImage::allocate(const ISize& size, IDataType type)
{
    // The shape must be set first: the byte count below uses the new pitch.
    setShape(size, type);
    _buffer.own(static_cast<std::size_t>(_pitch) * static_cast<std::size_t>(size.height));
    touch();
}

void IImage::setSize(int width, int height)
{
    const ISize size(width, height);
    // A borrowed buffer is kept and only reinterpreted, so the caller must make sure it is large
    // enough for the new size. Owned pixels are reallocated, and thereby zeroed, only when the
    // size really changes.
    if (_buffer.isBorrowed()) {
        setShape(size, _type);
        touch();
    } else if (size != _size) {
        allocate(size, _type);
    }
}

void IImage::setDataType(IDataType type)
{
    // As in setSize, borrowed bytes are not converted: the same memory is read as the new type
    // from here on.
    if (_buffer.isBorrowed()) {
        setShape(_size, type);
        touch();
    } else if (type != _type) {
        allocate(_size, type);
    }
}

void IImage::zeroed()
{
    if (getData() != nullptr)
        std::memset(_buffer._data, 0, static_cast<std::size_t>(_pitch) * _size.height);
    touch();
}

void IImage::copy(IImage* source)
{
    if (source == nullptr) throw std::invalid_argument("Null source image");
    if (source == this) return;
    // The source may be an operator whose result is out of date, so it is brought up to date
    // before its size, type and pixels are read.
    source->resetCheck();
    const ISize size = source->getSize();
    if (_buffer.isBorrowed()) {
        if (size != _size) throw std::invalid_argument("Image size differs from the source's");
    } else if (size != _size) {
        allocate(size, _type);
    }
    // With equal size and type both images have the same pitch and no row padding, so a single
    // block copy covers all rows.
    if (source->getDataType() == _type) {
        if (getData() != nullptr)
            std::memcpy(_buffer._data, source->_buffer._data,
                        static_cast<std::size_t>(_pitch) * _size.height);
    } else {
        // Differing types go through double one pixel at a time, so a 16-bit 300 becomes 255 in an
        // 8-bit image.
        for (int y = 0; y < _size.height; ++y)
            for (int x = 0; x < _size.width; ++x) writePixel(x, y, source->readPixel(x, y));
    }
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

void IImage::getSubTile(int x, int y, int w, int h, void* dst, int dx, int dy, int dw,
                        int dh) const
{
    if (w < 0 || h < 0 || dw < 0 || dh < 0) throw std::invalid_argument("Negative tile size");
    if (w == 0 || h == 0) return;
    if (dst == nullptr) throw std::invalid_argument("Null tile buffer");
    // The sums are done in long long because dx + w could overflow an int.
    if (dx < 0 || dy < 0 || static_cast<long long>(dx) + w > dw ||
        static_cast<long long>(dy) + h > dh)
        throw std::invalid_argument("Tile does not fit its buffer");
    // The part of the tile inside the image.
    const long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(x) + w, _size.width);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + h, _size.height);
    // A tile wholly outside the image is not an error; dst stays untouched.
    if (x0 >= x1 || y0 >= y1) return;
    auto* out = static_cast<unsigned char*>(dst);
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * _elemSize;
    for (long long sy = y0; sy < y1; ++sy) {
        // The clipped part keeps its place within the tile. For x = -2, w = 5 and dx = 0 on a wide
        // image, x0 is 0 and tx is 2, so three elements land in columns 2 to 4 and columns 0 and 1
        // keep their values.
        const long long ty = dy + (sy - y);
        const long long tx = dx + (x0 - x);
        std::memcpy(out + (ty * dw + tx) * static_cast<long long>(_elemSize),
                    pixelPtr(static_cast<int>(x0), static_cast<int>(sy)), bytes);
    }
}

double IImage::readPixel(int x, int y) const
{
    return pixops_detail::readElement(_type, pixelPtr(x, y));
}

void IImage::writePixel(int x, int y, double value)
{
    pixops_detail::writeElement(_type, pixelPtr(x, y), value);
}
