/*
 * Scans an image for pixels that beat their neighbours and keeps the strongest. getMaxima triggers
 * the scan through resetCheck when something changed, and update reads the whole image into a
 * double buffer so that one loop serves every pixel type. The returned reference is to a member
 * that the next update rewrites.
 */
#include "platform/pixops/ILocalMaxima.h"

#include <algorithm>
#include <stdexcept>

#include "platform/pixops/IOpImg.h"

ILocalMaxima::ILocalMaxima() = default;

ILocalMaxima::~ILocalMaxima() = default;

void ILocalMaxima::init(int n)
{
    if (n < 0) throw std::invalid_argument("Negative number of maxima");
    _n = n;
    setAltered();
}

const std::vector<ILocalMaxima::Maximum>& ILocalMaxima::getMaxima()
{
    resetCheck();
    return _maxima;
}

void ILocalMaxima::update()
{
    const auto* image = dynamic_cast<const IImage*>(getInput(0));
    if (image == nullptr) throw std::logic_error("Local maxima without an input image");
    const int w = image->getWidth(), h = image->getHeight();
    _maxima.clear();
    // An empty image gives an empty list, not the previous result.
    if (w == 0 || h == 0) return;
    _values.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    pixops_detail::readRegionZero(*image, 0, 0, w, h, _values.data());
    auto at = [&](int x, int y) { return _values[static_cast<std::size_t>(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double v = at(x, y);
            // Written as a negation so that NaN is skipped as well.
            if (!(v > minScore)) continue;
            bool best = true;
            for (int dy = -1; dy <= 1 && best; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const int nx = x + dx, ny = y + dy;
                    // Neighbours outside the image are ignored, so border pixels can be maxima.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const double o = at(nx, ny);
                    // Equal neighbours are settled by raster order: if pixels 4 and 5 of a row
                    // tie, 5 sees an equal pixel before it and drops out, while 4 stays.
                    const bool before = dy < 0 || (dy == 0 && dx < 0);
                    if (o > v || (before && o == v)) {
                        best = false;
                        break;
                    }
                }
            if (best) _maxima.push_back(Maximum{v, static_cast<double>(x), static_cast<double>(y)});
        }
    std::stable_sort(_maxima.begin(), _maxima.end(),
                     [](const Maximum& a, const Maximum& b) { return a[0] > b[0]; });
    // Cutting after the sort ensures that the weakest maxima are the ones lost.
    if (_maxima.size() > static_cast<std::size_t>(_n)) _maxima.resize(static_cast<std::size_t>(_n));
}
