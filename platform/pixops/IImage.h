#pragma once

#include <cstddef>
#include <vector>

#include "platform/pixops/IDataType.h"
#include "platform/pixops/IObject.h"
#include "platform/pixops/ISize.h"
#include "platform/pixops/PixelBlock.h"

// Pixel storage of an image: its own zero-filled bytes, or a caller's buffer
// that the image reads and writes without owning it (setDataPtr). Either way
// the pixels are rows of width elements, one row after the other.
class IBuffer {
public:
    IBuffer();
    ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // The image works on data from now on (borrowed; its own bytes are
    // released). The caller keeps data large enough for the image's size and
    // type and marks the image altered (IObject::kDataPtrAltered).
    void setDataPtr(void* data);
    void* getDataPtr() { return _data; }
    const void* getDataPtr() const { return _data; }
    bool isBorrowed() const { return _borrowed; }

private:
    friend class IImage;
    // bytes own zero bytes; the storage's capacity is reused (an image's
    // worth of bytes is a huge-page mapping: PixelBlock).
    void own(std::size_t bytes);

    PixelBlock _storage;
    unsigned char* _data = nullptr;
    bool _borrowed = false;
};

// Bytes of the pixel data of a size x type image; raises
// std::invalid_argument for a negative size or an unknown type.
std::size_t IDataSize(const ISize& size, IDataType type);

// An image: width x height pixels of one data type, rows stored one after the
// other (row y starts getPitch() bytes after row y - 1). Pixel (x, y) is
// column x, row y, its centre at integer coordinates.
class IImage : public IObject {
public:
    // An empty 0 x 0 image of 8-bit pixels.
    IImage();
    // An image of the given size and type with its own pixels, every pixel 0.
    // Raises std::invalid_argument for a negative size or an unknown type.
    IImage(const ISize& size, IDataType type);
    // An image over the caller's pixels (no copy, not owned); data may be null
    // until IBuffer::setDataPtr gives one.
    IImage(void* data, const ISize& size, IDataType type);
    ~IImage() override;

    ISize getSize() const { return _size; }
    int getWidth() const { return _size.width; }
    int getHeight() const { return _size.height; }
    IDataType getDataType() const { return _type; }
    // Bytes from the start of one row to the start of the next.
    std::ptrdiff_t getPitch() const { return _pitch; }
    // First pixel of row 0; null for an empty image.
    const void* getData() const { return _size.width && _size.height ? _buffer._data : nullptr; }
    void* getData() { return _size.width && _size.height ? _buffer._data : nullptr; }
    IBuffer& getBuffer() { return _buffer; }
    const IBuffer& getBuffer() const { return _buffer; }
    // Row y as elements of type T (T must match the data type).
    template <class T>
    const T* row(int y) const
    {
        return reinterpret_cast<const T*>(_buffer._data + y * _pitch);
    }
    template <class T>
    T* row(int y)
    {
        return reinterpret_cast<T*>(_buffer._data + y * _pitch);
    }

    // A new size or data type. An image with its own pixels gets new zero
    // pixels when the byte layout changes; one over a caller's buffer only
    // records it. Operators read these as the region size and the type of
    // their output (IOpImg). Raises std::invalid_argument for a negative size
    // or an unknown type.
    virtual void setSize(int width, int height);
    void setSize(const ISize& size) { setSize(size.width, size.height); }
    virtual void setDataType(IDataType type);

    // Sets every pixel to 0.
    void zeroed();
    // Takes the size and the pixel values of source, keeping this image's data
    // type (values convert as setPixel does). An image over a caller's pixels
    // keeps them and must already have the source's size. Raises
    // std::invalid_argument for a null source or that size mismatch.
    void copy(IImage* source);
    // Writes one pixel. Integer types round to the nearest value and saturate
    // (NaN gives 0); Float rounds to single precision. Raises
    // std::out_of_range outside the image.
    void setPixel(int x, int y, double value);
    // The pixel as a double; raises std::out_of_range outside the image.
    double getPixel(int x, int y) const;

    // Copies the w x h tile at (x, y) into the dw x dh buffer dst (elements of
    // this image's type, row after row) at (dx, dy). Only the pixels of the
    // tile that lie in the image are copied; the other destination elements
    // keep their values. Raises std::invalid_argument for a negative size, a
    // null dst or a tile that does not fit the destination buffer.
    void getSubTile(int x, int y, int w, int h, void* dst, int dx, int dy, int dw, int dh) const;

    bool contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < _size.width && y < _size.height;
    }

protected:
    // Own zero pixels of that size and type (the storage is reused when it is
    // large enough).
    void allocate(const ISize& size, IDataType type);
    // Unchecked pixel access for the operators.
    double readPixel(int x, int y) const;
    void writePixel(int x, int y, double value);

private:
    unsigned char* pixelPtr(int x, int y)
    {
        return _buffer._data + y * _pitch + static_cast<std::ptrdiff_t>(x) * _elemSize;
    }
    const unsigned char* pixelPtr(int x, int y) const
    {
        return _buffer._data + y * _pitch + static_cast<std::ptrdiff_t>(x) * _elemSize;
    }
    void checkIndex(int x, int y) const;
    void setShape(const ISize& size, IDataType type);

    ISize _size;
    IDataType _type = IDataType::UChar;
    std::size_t _elemSize = 1;
    std::ptrdiff_t _pitch = 0;
    IBuffer _buffer;
};
