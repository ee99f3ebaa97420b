/*
 * Scans a response image for strict 3 x 3 peaks and refines each to a fraction of a pixel. One
 * search serves both forms, because form 0 negates the values first. The list is rebuilt on each
 * update, which getListPtResult triggers through resetCheck when needed.
 */
#include "platform/pixops/ISpokeResultsExtractor.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/pixops/ISpokeDirectionImg.h"

namespace {

double iSpokeResultsExtractorVertex(double a, double b, double c)
{
    // Second difference of the three samples, negative at a peak. For 1, 3, 2 it is -3 and the
    // offset is 0.5 * (1 - 2) / -3 = 1/6, towards the larger neighbour.
    const double d = a - 2.0 * b + c;
    if (d == 0.0) return 0.0;
    return std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
}

}  // namespace

ISpokeResultsExtractor::ISpokeResultsExtractor(ISpokeDirectionImg* spoke)
{
    if (spoke) setParent(spoke, 0);
}

ISpokeResultsExtractor::~ISpokeResultsExtractor() = default;

void ISpokeResultsExtractor::setFormSearched(int form)
{
    if (form != 0 && form != 1) throw std::invalid_argument("Searched form is 0 or 1");
    _form = form;
    setAltered();
}

const Ipp::ListPoint<double>& ISpokeResultsExtractor::getListPtResult()
{
    resetCheck();
    return _points;
}

void ISpokeResultsExtractor::update()
{
    const auto* image = dynamic_cast<const IImage*>(getInput(0));
    if (image == nullptr) throw std::logic_error("Extractor without a response image");
    _points.clear();
    const int w = image->getWidth(), h = image->getHeight();
    std::vector<double> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    pixops_detail::readRegionZero(*image, 0, 0, w, h, v.data());
    const double sign = _form == 1 ? 1.0 : -1.0;
    for (double& x : v) x *= sign;  // maxima of sign * response
    auto at = [&](int x, int y) { return v[static_cast<std::size_t>(y) * w + x]; };
    // Border pixels are left out, since the test and the parabola read neighbours on both sides.
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            const double c = at(x, y);
            if (!(c > 0.0)) continue;
            bool best = true;
            for (int dy = -1; dy <= 1 && best; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    const double o = at(x + dx, y + dy);
                    const bool before = dy < 0 || (dy == 0 && dx < 0);
                    // On a tie the pixel earlier in raster order wins, so two equal neighbours
                    // yield one point instead of two or none.
                    if (o > c || (before && o == c)) {
                        best = false;
                        break;
                    }
                }
            if (!best) continue;
            _points.push_back(Ipp::Point<double>(
                x + iSpokeResultsExtractorVertex(at(x - 1, y), c, at(x + 1, y)),
                y + iSpokeResultsExtractorVertex(at(x, y - 1), c, at(x, y + 1))));
        }
}
