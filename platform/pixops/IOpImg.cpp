/*
 * Keeps the region and output type asked of an operator and moves pixels between images and arrays
 * of doubles. The setters only store a setting and mark the object altered, so new pixels appear
 * at the next resetCheck. A derived update can fetch its input with sourceImage, take the area
 * from inputRegion, read it through one of the two region readers and hand its doubles to
 * storeResult, which allocates and converts. The readers do not clip: they always fill width x
 * height values, inventing those outside the source.
 */
#include "platform/pixops/IOpImg.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>
#include <vector>

IOpImg::IOpImg() = default;

IOpImg::~IOpImg() = default;

void IOpImg::setOffset(int x, int y)
{
    _offsetX = x;
    _offsetY = y;
    setAltered();
}

void IOpImg::getOffset(int& x, int& y) const
{
    x = _offsetX;
    y = _offsetY;
}

void IOpImg::setSize(int width, int height)
{
    // Checked before anything is written, so a refused call leaves the earlier region in force.
    // Zero is accepted and gives an empty region.
    if (width < 0 || height < 0) throw std::invalid_argument("Negative image size");
    _regionSize = ISize(width, height);
    // From here on the region no longer follows the size of the input, even when the input is
    // replaced.
    _sizeSet = true;
    setAltered();
}

void IOpImg::setDataType(IDataType type)
{
    dataTypeSize(type);  // refuses unknown codes
    _outputType = type;
    _typeSet = true;
    // The stale output takes the type at once, so that it reads back.
    if (type != getDataType()) allocate(getSize(), type);
    setAltered();
}

const IImage& IOpImg::sourceImage() const
{
    // A cast of null gives null, so a missing input and an input that is no image end in the same
    // exception.
    const auto* image = dynamic_cast<const IImage*>(getInput(0));
    if (image == nullptr) throw std::logic_error("Operator without an input image");
    return *image;
}

IOpImg::Region IOpImg::inputRegion(const IImage& source) const
{
    // The region is not clipped to the source. With no size set, offset 5 on a 10-pixel-wide input
    // gives columns 5 to 14, and whoever reads the region must deal with columns 10 to 14.
    if (_sizeSet) return Region{_offsetX, _offsetY, _regionSize.width, _regionSize.height};
    return Region{_offsetX, _offsetY, source.getWidth(), source.getHeight()};
}

void IOpImg::storeResult(const ISize& size, IDataType type, const double* values)
{
    allocate(size, type);
    if (getData() == nullptr) return;
    // Both factors are widened before the product, which could overflow an int. The loops below
    // write n elements in one go from row 0, so they rely on rows that follow each other without
    // padding.
    const std::size_t n = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
    switch (type) {
        case IDataType::Float: {
            float* out = row<float>(0);
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(values[i]);
            break;
        }
        case IDataType::Double: {
            double* out = row<double>(0);
            std::copy(values, values + n, out);
            break;
        }
        // The remaining types are converted one element at a time, addressed in bytes because the
        // element type is known only at run time.
        default: {
            const std::size_t elem = dataTypeSize(type);
            auto* out = static_cast<unsigned char*>(getData());
            for (std::size_t i = 0; i < n; ++i)
                pixops_detail::writeElement(type, out + i * elem, values[i]);
            break;
        }
    }
}

namespace pixops_detail {

namespace {

// Regions up to this many pixels have their rows prefetched.
constexpr long long kPrefetchedPixels = 1 << 14;

// Needs a positive width and height and a source with pixels: with sw or sh at 0 the clamp range
// would be 0 to -1, which std::clamp does not allow. Rows are clamped one by one. Columns are read
// directly when they all lie inside, else through a table: sw = 4, x0 = -2, width = 8 gives
// columns 0 0 0 1 2 3 3 3.
template <class T>
void readExtended(const IImage& source, int x0, int y0, int width, int height, double* out)
{
    const int sw = source.getWidth(), sh = source.getHeight();
    // Concerns columns only; a region passing the top or bottom still takes the direct path. The
    // sum is made in 64 bits so that a large offset cannot overflow.
    const bool inside = x0 >= 0 && static_cast<long long>(x0) + width <= sw;
    // Source column of every region column, clamped once, for a region that
    // passes a side of the image.
    std::vector<int> cols;
    if (!inside) {
        cols.resize(static_cast<std::size_t>(width));
        for (int x = 0; x < width; ++x)
            cols[static_cast<std::size_t>(x)] =
                static_cast<int>(std::clamp<long long>(static_cast<long long>(x0) + x, 0, sw - 1));
    }
    // A small region's rows are mostly out of the caches: all of them asked
    // for first, so that their misses overlap.
    if (inside && static_cast<long long>(height) * width <= kPrefetchedPixels) {
        const std::size_t bytes = static_cast<std::size_t>(width) * sizeof(T);
        for (int y = 0; y < height; ++y) {
            const int sy =
                static_cast<int>(std::clamp<long long>(static_cast<long long>(y0) + y, 0, sh - 1));
            const char* first = reinterpret_cast<const char*>(source.row<T>(sy) + x0);
            for (std::size_t b = 0; b < bytes; b += 64) __builtin_prefetch(first + b);
            // The row may begin in the middle of a cache line, so steps of 64 bytes can miss its
            // last one: 64 bytes starting 32 into a line span two lines, and the loop asks for the
            // first only.
            __builtin_prefetch(first + bytes - 1);
        }
    }
    for (int y = 0; y < height; ++y) {
        const int sy =
            static_cast<int>(std::clamp<long long>(static_cast<long long>(y0) + y, 0, sh - 1));
        const T* row = source.row<T>(sy);
        double* o = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        if (inside) {
            const T* r = row + x0;
            for (int x = 0; x < width; ++x) o[x] = static_cast<double>(r[x]);
        } else {
            for (int x = 0; x < width; ++x)
                o[x] = static_cast<double>(row[cols[static_cast<std::size_t>(x)]]);
        }
    }
}

// Zeroes each output row, then copies the overlap of region and source over it. With sw = 4, x0 =
// -2 and width = 8 the overlap is source columns 0 to 3, which land in o[2] to o[5].
template <class T>
void readZero(const IImage& source, int x0, int y0, int width, int height, double* out)
{
    const long long sw = source.getWidth(), sh = source.getHeight();
    const long long cx0 = std::clamp<long long>(x0, 0, sw);
    const long long cx1 = std::clamp<long long>(static_cast<long long>(x0) + width, 0, sw);
    for (int y = 0; y < height; ++y) {
        double* o = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        std::fill(o, o + width, 0.0);
        const long long sy = static_cast<long long>(y0) + y;
        // A region wholly left or right of the source clamps both column bounds to the same side,
        // so cx0 equals cx1 and the row stays 0.
        if (sy < 0 || sy >= sh || cx0 >= cx1) continue;
        const T* row = source.row<T>(static_cast<int>(sy));
        for (long long sx = cx0; sx < cx1; ++sx) o[sx - x0] = static_cast<double>(row[sx]);
    }
}

}  // namespace

void readRegionZero(const IImage& source, int x0, int y0, int width, int height, double* out)
{
    if (width <= 0 || height <= 0) return;
    if (source.getData() == nullptr) {
        std::fill(out, out + static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                  0.0);
        return;
    }
    // Only the type of the tag matters: its pointee, without const, is the pixel type for which
    // the reader is instantiated.
    pixops_detail::visitDataType(source.getDataType(), [&](auto tag) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(tag)>>;
        readZero<T>(source, x0, y0, width, height, out);
    });
}

void readRegionExtended(const IImage& source, int x0, int y0, int width, int height, double* out)
{
    if (width <= 0 || height <= 0) return;
    // A source without pixels has no edge to extend, and readExtended could not clamp to it.
    if (source.getData() == nullptr) {
        std::fill(out, out + static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                  0.0);
        return;
    }
    pixops_detail::visitDataType(source.getDataType(), [&](auto tag) {
        using T = std::remove_const_t<std::remove_pointer_t<decltype(tag)>>;
        readExtended<T>(source, x0, y0, width, height, out);
    });
}

}  // namespace pixops_detail
