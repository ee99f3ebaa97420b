#pragma once

#include "platform/pixops/IImage.h"

// An image operator that is itself an image: its pixels are computed from its
// inputs and are valid after resetCheck. It works on a region of input 0:
// [x, x + w) x [y, y + h) with (x, y) the offset and (w, h) the size given to
// setSize; until setSize is called the region is the whole input. Its results
// (pixels and coordinates) are in region coordinates: output pixel (0, 0) is
// input pixel (x, y). A region reaching past the input reads only the input's
// pixels (each operator says what its border pixels become).
class IOpImg : public IImage {
public:
    IOpImg();
    ~IOpImg() override;

    void setOffset(int x, int y);
    void getOffset(int& x, int& y) const;
    // The region size (negative sizes raise std::invalid_argument).
    using IImage::setSize;
    void setSize(int width, int height) override;
    // The data type of the output from now on (the output until the next run
    // is zeros of that type).
    void setDataType(IDataType type) override;

protected:
    struct Region {
        int x, y, width, height;
    };
    // Input 0 as an image; raises std::logic_error when it is missing or is
    // not an image.
    const IImage& sourceImage() const;
    // The region of the input that the next run covers.
    Region inputRegion(const IImage& source) const;
    bool isSizeSet() const { return _sizeSet; }
    // The type asked by setDataType, or fallback when none was asked.
    IDataType outputType(IDataType fallback) const { return _typeSet ? _outputType : fallback; }
    // The output becomes size pixels of type, taken from values (row after
    // row, converted as setPixel converts).
    void storeResult(const ISize& size, IDataType type, const double* values);

private:
    int _offsetX = 0;
    int _offsetY = 0;
    ISize _regionSize;
    bool _sizeSet = false;
    IDataType _outputType = IDataType::UChar;
    bool _typeSet = false;
};

namespace pixops_detail {
// Copies the region of source into out (region.width * region.height
// doubles, row after row). Pixels of the region outside source take the value
// of the nearest source pixel (edge extension); with an empty source they are
// 0.
void readRegionExtended(const IImage& source, int x0, int y0, int width, int height, double* out);
// The same with the pixels outside source read as 0.
void readRegionZero(const IImage& source, int x0, int y0, int width, int height, double* out);
}  // namespace pixops_detail
