/*
 * Finds a pattern coarsely in a reduced image, then refines each hit at full resolution. The
 * reduction, coarse correlation and maxima form a chain hung on input 1, while the fine
 * correlation stays outside it and is sampled only where update asks. resetCheck must pass the
 * image on to both branches before the base class checks for staleness. update then maps, refines,
 * sorts and thins the candidates.
 */
#include "platform/pixops/IMultiResCorrel.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

// Offset of the vertex of the parabola through (-1, a), (0, b), (1, c).
double vertex(double a, double b, double c)
{
    // The second difference is negative only for a peak; a flat, hollow or NaN case gives no
    // shift. For scores 0.6, 0.9 and 0.8, d is -0.4 and the offset is 0.5 * -0.2 / -0.4 = 0.25,
    // towards the higher neighbour.
    const double d = a - 2.0 * b + c;
    if (!(d < 0.0)) return 0.0;
    return std::clamp(0.5 * (a - c) / d, -0.5, 0.5);
}

}  // namespace

IMultiResCorrel::IMultiResCorrel()
{
    _coarse.setParent(&_reduction, 0);
    _maxima.setParent(&_coarse, 0);
    // The coarse chain is an input, so that changing it reruns the search; the
    // fine correlation is only sampled (its version tells of a new kernel).
    setParent(&_maxima, 1);
}

IMultiResCorrel::~IMultiResCorrel() = default;

void IMultiResCorrel::setWindowSize(int width, int height)
{
    if (width < 1 || height < 1) throw std::invalid_argument("Invalid window size");
    _windowWidth = width;
    _windowHeight = height;
    setAltered();
}

const std::vector<IMultiResCorrel::Score>& IMultiResCorrel::getScores()
{
    resetCheck();
    return _scores;
}

void IMultiResCorrel::resetCheck()
{
    IObject* image = getInput(0);
    // Comparing first matters because setParent marks its object altered even for the same parent,
    // which would force a recomputation on every call.
    if (_reduction.getInput(0) != image) _reduction.setParent(image, 0);
    if (_fine.getInput(0) != image) _fine.setParent(image, 0);
    _reduction.coverWholeInput(!regionFlag);
    // The fine correlation is not an input, so the base class would miss a change in it; its
    // version is compared here instead.
    if (_fine.getVersion() != _fineVersion) {
        _fineVersion = _fine.getVersion();
        setAltered();
    }
    // This comes last so that the new parents and the altered mark are seen when the inputs are
    // walked.
    IObject::resetCheck();
}

void IMultiResCorrel::update()
{
    if (dynamic_cast<const IImage*>(getInput(0)) == nullptr)
        throw std::logic_error("Correlation without an input image");
    const IKernel* coarseKernel = _coarse.getKernel();
    const IKernel* fineKernel = _fine.getKernel();
    if (!coarseKernel || !fineKernel) throw std::logic_error("Correlation without a kernel");
    const int f = _reduction.factor;
    int ox = 0, oy = 0;
    if (regionFlag) _reduction.getOffset(ox, oy);
    // With a fine width of 31, a coarse width of 7 and f = 4, the shift is 15 - (3 + 1) * 4 = -1,
    // so a coarse maximum at 10 maps to ox + 39.
    const int shiftX = ((fineKernel->getWidth() - 1) / 2) - ((coarseKernel->getWidth() - 1) / 2 + 1) * f;
    const int shiftY = ((fineKernel->getHeight() - 1) / 2) - ((coarseKernel->getHeight() - 1) / 2 + 1) * f;
    const int hw = (_windowWidth - 1) / 2, hh = (_windowHeight - 1) / 2;

    _scores.clear();
    for (const ILocalMaxima::Maximum& m : _maxima.getMaxima()) {
        const int cx = ox + static_cast<int>(m[1]) * f + shiftX;
        const int cy = oy + static_cast<int>(m[2]) * f + shiftY;
        // Starts below -1 so that a window with no score above -1 is recognised after the loops.
        double best = -2.0;
        int bx = cx, by = cy;
        // An even window reaches one pixel further to the right and down: width 4 covers cx - 1 to
        // cx + 2.
        for (int y = cy - hh; y < cy - hh + _windowHeight; ++y)
            for (int x = cx - hw; x < cx - hw + _windowWidth; ++x) {
                const double s = _fine.scoreAt(x, y);
                if (s > best) {
                    best = s;
                    bx = x;
                    by = y;
                }
            }
        if (best <= -1.0) continue;  // the pattern does not fit there
        // The neighbours are sampled afresh since the best pixel may lie on the window's edge.
        const double sx = vertex(_fine.scoreAt(bx - 1, by), best, _fine.scoreAt(bx + 1, by));
        const double sy = vertex(_fine.scoreAt(bx, by - 1), best, _fine.scoreAt(bx, by + 1));
        _scores.push_back(Score{best, bx + sx, by + sy});
    }
    // Sorting first means each score is compared only with equal or better ones below.
    std::stable_sort(_scores.begin(), _scores.end(),
                     [](const Score& a, const Score& b) { return a[0] > b[0]; });
    std::vector<Score> kept;
    kept.reserve(_scores.size());
    for (const Score& s : _scores) {
        bool duplicate = false;
        // Only kept scores suppress others: with equal y and x at 10, 10.8 and 11.6 in falling
        // score, 10.8 is dropped but 11.6 stays.
        for (const Score& k : kept)
            if (std::abs(k[1] - s[1]) <= 1.0 && std::abs(k[2] - s[2]) <= 1.0) duplicate = true;
        if (!duplicate) kept.push_back(s);
    }
    _scores.swap(kept);
}
