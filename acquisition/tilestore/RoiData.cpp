/*
 * Holds pixel rectangles in the coordinates of the full image and cuts, merges and paints them.
 * The init overloads fill a piece from raw bytes, an image or another piece, and copyData
 * overwrites the part two pieces share. rearrange builds on both to turn two overlapping pieces
 * into disjoint bands. Each piece owns its buffer, and copying a piece copies its pixels.
 */
#include "acquisition/tilestore/RoiData.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "acquisition/tilestore/TileStoreLogger.h"
#include "platform/pixops/IImage.h"

// Ends are exclusive, so rectangles that merely touch do not intersect, and out is then left
// unwritten. Columns 10 to 29 and 25 to 34, for example, give origin 25 and width min(30, 35) - 25
// = 5.
bool computeIntersection(const RoiDims& a, const RoiDims& b, RoiDims& out)
{
    // Ends in int: a 16-bit origin plus a 16-bit size may pass 65535.
    const int aRight = int(a._xOrg) + a._xSz, bRight = int(b._xOrg) + b._xSz;
    const int aBottom = int(a._yOrg) + a._ySz, bBottom = int(b._yOrg) + b._ySz;
    if (!(a._xOrg < bRight && b._xOrg < aRight && a._yOrg < bBottom && b._yOrg < aBottom))
        return false;
    const int x = std::max(a._xOrg, b._xOrg), y = std::max(a._yOrg, b._yOrg);
    out = RoiDims(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                  static_cast<std::uint16_t>(std::min(aRight, bRight) - x),
                  static_cast<std::uint16_t>(std::min(aBottom, bBottom) - y));
    return true;
}

RoiData::RoiData() = default;

RoiData::RoiData(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
                 unsigned char* buffer)
{
    init(x, y, xsz, ysz, buffer);
}

RoiData::RoiData(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
                 IImage& image)
{
    init(x, y, xsz, ysz, image);
}

RoiData::RoiData(const RoiData& other) { internCopy(other); }

RoiData& RoiData::operator=(const RoiData& other)
{
    if (this != &other) internCopy(other);
    return *this;
}

RoiData::~RoiData() = default;

void RoiData::internCopy(const RoiData& other)
{
    // The pixels are copied before any member changes, so a failed allocation leaves this piece as
    // it was.
    std::unique_ptr<unsigned char[]> copy;
    if (other._buffer) {
        copy.reset(new unsigned char[other.byteSize()]);
        std::memcpy(copy.get(), other._buffer.get(), other.byteSize());
    }
    _buffer = std::move(copy);
    _dims = other._dims;
    _bCompressed = other._bCompressed;
}

void RoiData::allocate()
{
    // The size comes from _dims, so callers must set _dims first.
    _buffer.reset();
    if (byteSize() > 0) _buffer.reset(new unsigned char[byteSize()]);
}

void RoiData::init(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
                   unsigned char* buffer)
{
    TILESTORE_CHECK(buffer != nullptr, "pBuffer");
    TILESTORE_CHECK(xsz != 0, "xsz");
    TILESTORE_CHECK(ysz != 0, "ysz");
    _dims = RoiDims(x, y, xsz, ysz);
    // buffer must not point into this piece, because allocate frees the old pixels before the
    // copy.
    allocate();
    std::memcpy(_buffer.get(), buffer, byteSize());
}

void RoiData::init(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
                   IImage& image)
{
    TILESTORE_CHECK(image.getDataType() == IDataType::UChar, "img.getDataType() == UChar");
    TILESTORE_CHECK(xsz != 0, "xsz");
    TILESTORE_CHECK(ysz != 0, "ysz");
    const int width = image.getWidth(), height = image.getHeight();
    TILESTORE_CHECK(width >= 1, "img.getXsize() >= 1");
    TILESTORE_CHECK(height >= 1, "img.getYsize() >= 1");
    TILESTORE_CHECK(int(x) < width - 1, "xorg < img.getXsize()-1");
    TILESTORE_CHECK(int(y) <= height - 1, "yorg <= img.getYsize()-1");
    // Clipping shortens the size and keeps the origin: in an image 100 wide, x = 90 with xsz = 20
    // leaves 10 columns. The clipped xsz is also the row stride of the new buffer.
    if (int(x) + xsz > width) xsz = static_cast<std::uint16_t>(width - x);
    if (int(y) + ysz > height) ysz = static_cast<std::uint16_t>(height - y);
    _dims = RoiDims(x, y, xsz, ysz);
    allocate();
    for (int row = 0; row < ysz; ++row)
        std::memmove(_buffer.get() + std::size_t(row) * xsz,
                     image.row<unsigned char>(y + row) + x, xsz);
}

void RoiData::init(std::uint16_t x, std::uint16_t y, std::uint16_t xsz, std::uint16_t ysz,
                   const RoiData& roi)
{
    // Unlike the other two overloads, this one accepts a zero size, which gives a piece without a
    // buffer.
    TILESTORE_CHECK(x >= roi.xOrg(), "xorg >= roi.xOrg()");
    TILESTORE_CHECK(y >= roi.yOrg(), "yorg >= roi.yOrg()");
    TILESTORE_CHECK(int(x) + xsz <= int(roi.xOrg()) + roi.xSz(), "xorg+xsz <= roi.xOrg()+roi.xSz()");
    TILESTORE_CHECK(int(y) + ysz <= int(roi.yOrg()) + roi.ySz(), "yorg+ysz <= roi.yOrg()+roi.ySz()");
    // An empty roi holds no pixels to take.
    TILESTORE_CHECK(roi._buffer != nullptr, "roi.getBuffer()");
    std::unique_ptr<unsigned char[]> pixels;
    const std::size_t size = std::size_t(xsz) * ysz;
    if (size > 0) {
        pixels.reset(new unsigned char[size]);
        // Subtracting roi's origin turns image coordinates into buffer offsets: with roi at (10,
        // 20) and 50 wide, x = 12 and y = 23 start at byte 3 * 50 + 2 = 152.
        for (int row = 0; row < ysz; ++row)
            std::memmove(pixels.get() + std::size_t(row) * xsz,
                         roi._buffer.get() + std::size_t(y - roi.yOrg() + row) * roi.xSz() +
                             (x - roi.xOrg()),
                         xsz);
    }
    // roi may be this piece.
    _dims = RoiDims(x, y, xsz, ysz);
    _buffer = std::move(pixels);
}

void RoiData::copyData(const RoiData& roi)
{
    RoiDims rInter;
    TILESTORE_CHECK(computeIntersection(_dims, roi._dims, rInter),
                    "computeIntersection(_dims, roi._dims, rInter)");
    copyData(roi, rInter._xOrg, rInter._yOrg, rInter._xSz, rInter._ySz);
}

void RoiData::copyData(const RoiData& roi, std::uint16_t x, std::uint16_t y, std::uint16_t xsz,
                       std::uint16_t ysz)
{
    // The caller's rectangle is checked against the shared area because the row copies below index
    // both buffers, each with its own origin and stride.
    RoiDims rInter;
    TILESTORE_CHECK(computeIntersection(_dims, roi._dims, rInter),
                    "computeIntersection(_dims, roi._dims, rInter)");
    TILESTORE_CHECK(x >= rInter._xOrg, "xorg >= rInter._xOrg");
    TILESTORE_CHECK(int(x) + xsz <= int(rInter._xOrg) + rInter._xSz,
                    "xorg + xsz <= rInter._xOrg+rInter._xSz");
    TILESTORE_CHECK(y >= rInter._yOrg, "yorg >= rInter._yOrg");
    TILESTORE_CHECK(int(y) + ysz <= int(rInter._yOrg) + rInter._ySz,
                    "yorg + ysz <= rInter._yOrg+rInter._ySz");
    // Both pieces overlap, so both hold a buffer.
    for (int row = 0; row < ysz; ++row)
        std::memmove(_buffer.get() + std::size_t(y - yOrg() + row) * xSz() + (x - xOrg()),
                     roi._buffer.get() + std::size_t(y - roi.yOrg() + row) * roi.xSz() +
                         (x - roi.xOrg()),
                     xsz);
}

void RoiData::toImg(IImage& image) const
{
    // An empty piece returns before the checks, so it accepts an image of any type or size.
    if (xSz() == 0 || ySz() == 0 || !_buffer) return;
    TILESTORE_CHECK(image.getDataType() == IDataType::UChar, "img.getDataType() == UChar");
    TILESTORE_CHECK(image.getWidth() >= int(xOrg()) + xSz(), "img.getXsize() >= xOrg() + xSz()");
    TILESTORE_CHECK(image.getHeight() >= int(yOrg()) + ySz(), "img.getYsize() >= yOrg() + ySz()");
    for (int row = 0; row < ySz(); ++row)
        std::memmove(image.row<unsigned char>(yOrg() + row) + xOrg(),
                     _buffer.get() + std::size_t(row) * xSz(), xSz());
}

// The shared rows become a middle band as wide as both pieces together; rows above and below it
// keep the width of the piece they come from. With this at (0, 0) and roi at (5, 4), both 10 x 10,
// the bands are rows 0 to 3 with columns 0 to 9, rows 4 to 9 with columns 0 to 14, and rows 10 to
// 13 with columns 5 to 14.
std::vector<std::shared_ptr<RoiData>> RoiData::rearrange(const RoiData& roi) const
{
    // The bands are new pieces, so both sources stay unchanged; their compression flag starts at
    // the default, true.
    std::vector<std::shared_ptr<RoiData>> bands;
    // On equal rows roi counts as the lower piece, so with identical origins its pixels win.
    const bool roiAbove = roi.yOrg() < yOrg();
    const RoiData& upper = roiAbove ? roi : *this;
    const RoiData& lower = roiAbove ? *this : roi;
    RoiDims inter;
    if (!computeIntersection(upper._dims, lower._dims, inter)) return bands;

    const int upperRight = int(upper.xOrg()) + upper.xSz();
    const int lowerRight = int(lower.xOrg()) + lower.xSz();
    const int interBottom = int(inter._yOrg) + inter._ySz;

    if (upper.yOrg() < inter._yOrg) {
        auto top = std::make_shared<RoiData>();
        top->init(upper.xOrg(), upper.yOrg(), upper.xSz(),
                  static_cast<std::uint16_t>(inter._yOrg - upper.yOrg()), upper);
        bands.push_back(top);
    }

    auto middle = std::make_shared<RoiData>();
    const std::uint16_t left = std::min(upper.xOrg(), lower.xOrg());
    // Pieces reaching past column 65535 (from a file) have no common band.
    TILESTORE_CHECK(std::max(upperRight, lowerRight) - left <= 0xffff, "band width <= 65535");
    const std::uint16_t width = static_cast<std::uint16_t>(std::max(upperRight, lowerRight) - left);
    // first: the piece whose pixels the band holds where both overlap;
    // second: the one whose columns continue it to the right.
    const bool upperFirst = upper.xOrg() < lower.xOrg();
    const RoiData& first = upperFirst ? upper : lower;
    const RoiData& second = upperFirst ? lower : upper;
    const int firstRight = upperFirst ? upperRight : lowerRight;
    const int secondRight = upperFirst ? lowerRight : upperRight;
    // first starts at the band's left edge, so if it also reaches the right edge it can supply the
    // whole band alone.
    if (upperFirst ? firstRight >= secondRight : secondRight <= firstRight) {
        middle->init(left, inter._yOrg, width, inter._ySz, first);
    } else {
        // No zero survives: first fills the columns up to firstRight and second the rest, in the
        // example above columns 0 to 9 and 10 to 14.
        std::vector<unsigned char> zeros(std::size_t(width) * inter._ySz, 0);
        middle->init(left, inter._yOrg, width, inter._ySz, zeros.data());
        middle->copyData(first);
        middle->copyData(second, static_cast<std::uint16_t>(firstRight), inter._yOrg,
                         static_cast<std::uint16_t>(secondRight - firstRight), inter._ySz);
    }
    bands.push_back(middle);

    const RoiData* below = nullptr;
    // interBottom is the smaller of the two bottom ends, so at most one piece reaches below it.
    if (int(upper.yOrg()) + upper.ySz() > interBottom)
        below = &upper;
    else if (int(lower.yOrg()) + lower.ySz() > interBottom)
        below = &lower;
    if (below) {
        auto bottom = std::make_shared<RoiData>();
        bottom->init(below->xOrg(), static_cast<std::uint16_t>(interBottom), below->xSz(),
                     static_cast<std::uint16_t>(int(below->yOrg()) + below->ySz() - interBottom),
                     *below);
        bands.push_back(bottom);
    }
    return bands;
}
