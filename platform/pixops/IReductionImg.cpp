/*
 * Shrinks the input by turning blocks of f x f pixels into single pixels, by mean or by top-left
 * sample. update first settles the output size, then reads one band of f input rows per output row
 * as doubles, collapses it into _out and lets storeResult convert the whole. _block and _out are
 * members so that later runs can reuse their memory.
 */
#include "platform/pixops/IReductionImg.h"

#include <algorithm>
#include <stdexcept>

IReductionImg::IReductionImg(IImage* source)
{
    if (source) setParent(source, 0);
}

IReductionImg::~IReductionImg() = default;

void IReductionImg::coverWholeInput(bool on)
{
    // Repeating the current setting does not mark the object altered, which spares a
    // recomputation.
    if (on != _whole) {
        _whole = on;
        setAltered();
    }
}

void IReductionImg::update()
{
    if (factor < 1) throw std::logic_error("Reduction factor must be at least 1");
    const IImage& src = sourceImage();
    const int f = factor;
    Region r = inputRegion(src);
    if (_whole) {
        r = Region{0, 0, src.getWidth() / f, src.getHeight() / f};
    } else if (!isSizeSet()) {
        // No size set: what the input holds from the offset on.
        r.width = std::max(0, (src.getWidth() - r.x) / f);
        // The clamp to 0 covers an offset beyond the input. Incomplete blocks are dropped: height
        // 10, offset 3 and f = 2 give (10 - 3) / 2 = 3 rows.
        r.height = std::max(0, (src.getHeight() - r.y) / f);
    }
    const int w = r.width, h = r.height;
    // Zeros are required, not just the right size, because the mean below adds into these
    // elements.
    _out.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0.0);
    if (w > 0 && h > 0) {
        // One band of f input rows at a time.
        const int bw = w * f;
        _block.resize(static_cast<std::size_t>(bw) * static_cast<std::size_t>(f));
        const double norm = 1.0 / (static_cast<double>(f) * f);
        for (int j = 0; j < h; ++j) {
            // The offset counts input pixels and j output rows: with r.y = 3 and f = 2, output row
            // 1 starts at input row 5.
            pixops_detail::readRegionExtended(src, r.x, r.y + j * f, bw, f, _block.data());
            double* o = _out.data() + static_cast<std::size_t>(j) * w;
            if (method == 0) {
                for (int i = 0; i < w; ++i) o[i] = _block[static_cast<std::size_t>(i) * f];
                continue;
            }
            for (int dy = 0; dy < f; ++dy) {
                const double* b = _block.data() + static_cast<std::size_t>(dy) * bw;
                for (int i = 0; i < w; ++i) {
                    double s = 0.0;
                    for (int dx = 0; dx < f; ++dx) s += b[i * f + dx];
                    o[i] += s;
                }
            }
            for (int i = 0; i < w; ++i) o[i] *= norm;
        }
    }
    storeResult(ISize(w, h), outputType(IDataType::Short), _out.data());
}
