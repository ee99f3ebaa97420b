#pragma once

// Images and pieces with known pixels for the piecewise image tests.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "acquisition/tilestore/RoiData.h"
#include "platform/pixops/IImage.h"

namespace tilestoretest {

// Pixel (x, y) of the pattern image: distinct along rows and columns.
inline unsigned char patternAt(int x, int y) { return static_cast<unsigned char>(x * 7 + y * 31 + 1); }

inline std::unique_ptr<IImage> patternImage(int width, int height)
{
    auto image = std::make_unique<IImage>(ISize(width, height), IDataType::UChar);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image->row<unsigned char>(y)[x] = patternAt(x, y);
    return image;
}

inline std::unique_ptr<IImage> randomImage(int width, int height, std::mt19937& rng)
{
    auto image = std::make_unique<IImage>(ISize(width, height), IDataType::UChar);
    std::uniform_int_distribution<int> byte(1, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->row<unsigned char>(y)[x] = static_cast<unsigned char>(byte(rng));
    return image;
}

// A piece whose every pixel is `value`.
inline std::shared_ptr<const RoiData> flatPiece(int x, int y, int xsz, int ysz, unsigned char value)
{
    std::vector<unsigned char> pixels(std::size_t(xsz) * ysz, value);
    return std::make_shared<const RoiData>(std::uint16_t(x), std::uint16_t(y), std::uint16_t(xsz),
                                     std::uint16_t(ysz), pixels.data());
}

// The piece's pixel at image coordinates (x, y).
inline unsigned char pixelOf(const RoiData& roi, int x, int y)
{
    return roi.getBuffer()[std::size_t(y - roi.yOrg()) * roi.xSz() + (x - roi.xOrg())];
}

inline bool covers(const RoiData& roi, int x, int y)
{
    return x >= roi.xOrg() && x < roi.xOrg() + roi.xSz() && y >= roi.yOrg() &&
           y < roi.yOrg() + roi.ySz();
}

}  // namespace tilestoretest
