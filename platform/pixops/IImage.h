#pragma once

#include <cstddef>
#include <vector>

#include "platform/pixops/IDataType.h"
#include "platform/pixops/IObject.h"
#include "platform/pixops/ISize.h"

// An image: width x height pixels of one data type, rows stored one after the
// other (row y starts getPitch() bytes after row y - 1). Pixel (x, y) is
// column x, row y. The image owns its buffer.
class IImage : public IObject {
public:
    // An empty 0 x 0 image of 8-bit pixels.
    IImage();
    // An image of the given size and type, every pixel 0. Raises
    // std::invalid_argument for a negative size or an unknown type.
    IImage(const ISize& size, IDataType type);
    ~IImage() override;

    ISize getSize() const { return _size; }
    int getWidth() const { return _size.width; }
    int getHeight() const { return _size.height; }
    IDataType getDataType() const { return _type; }
    // Bytes from the start of one row to the start of the next.
    std::ptrdiff_t getPitch() const { return _pitch; }
    // First pixel of row 0; null for an empty image.
    const void* getData() const { return _storage.empty() ? nullptr : _storage.data(); }

    // Sets every pixel to 0.
    void zeroed();
    // Writes one pixel. Integer types round to the nearest value and saturate
    // (NaN gives 0); Float rounds to single precision. Raises
    // std::out_of_range outside the image.
    void setPixel(int x, int y, double value);
    // The pixel as a double; raises std::out_of_range outside the image.
    double getPixel(int x, int y) const;

    bool contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < _size.width && y < _size.height;
    }

protected:
    // New own buffer of that size and type, every pixel 0.
    void allocate(const ISize& size, IDataType type);
    // Unchecked pixel access for the operators.
    double readPixel(int x, int y) const;
    void writePixel(int x, int y, double value);

private:
    unsigned char* pixelPtr(int x, int y)
    {
        return _storage.data() + y * _pitch + static_cast<std::ptrdiff_t>(x) * _elemSize;
    }
    const unsigned char* pixelPtr(int x, int y) const
    {
        return _storage.data() + y * _pitch + static_cast<std::ptrdiff_t>(x) * _elemSize;
    }
    void checkIndex(int x, int y) const;

    ISize _size;
    IDataType _type = IDataType::UChar;
    std::size_t _elemSize = 1;
    std::ptrdiff_t _pitch = 0;
    std::vector<unsigned char> _storage;
};
