/*
 * Holds what the model detectors share: the initial guess, the access to an accepted fit and the
 * grey-level range of the blurred region. Changing the image, colour, centre or size clears
 * _estimated, and the result accessors throw while it is clear. Centre values come from
 * _estimParams at the indices given by the detector's Sequence, whereas RMS and covariance are
 * read from the controller and its solver at the time of the call. The range scan has an AVX2 path
 * and a scalar path that apply the same comparisons.
 */
#include "targets/detection/SubPixelDetector.h"

#include <immintrin.h>

#include <cmath>

#include "library/processing/math/LMSolver.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "platform/pixops/IImage.h"
#include "targets/detection/SpotKitError.h"
#include "targets/detection/SubPixelCtrl.h"

namespace tgt {

SubPixelDetector::SubPixelDetector()
    : _centerCov(std::make_unique<Matrix>(2, 2)),
      _initParams(std::make_unique<Vector>()),
      _estimParams(std::make_unique<Vector>())
{
}

SubPixelDetector::~SubPixelDetector() = default;

void SubPixelDetector::setImage(IImage* image)
{
    // The controller may throw on a null image; _image is assigned only afterwards, so the
    // previous pointer then stays in place.
    if (_ctrl) _ctrl->setImage(image);
    else if (image == nullptr) SPOTKIT_THROW("Bad pointer");
    _image = image;
    _estimated = false;
}

void SubPixelDetector::checkBlurringFactor(double factor, const char* file)
{
    // Written as a negated comparison so that NaN, for which every ordering test is false, is
    // refused along with zero and negative factors.
    if (!(factor > 0.0) || std::isinf(factor))
        throw SpotKitError(__LINE__, file, "blurringFactor must be positive and finite",
                           &g_spotKitLogger, 40000);
}

void SubPixelDetector::setBlurringFactor(double factor)
{
    checkBlurringFactor(factor, __FILE__);
    _blurringFactor = factor;
}

void SubPixelDetector::setTargetColor(TargetColor color)
{
    _color = color;
    _estimated = false;
}

void SubPixelDetector::initCenter(double x, double y)
{
    _cx = x;
    _cy = y;
    _estimated = false;
}

void SubPixelDetector::initSize(double sx, double sy)
{
    _sx = sx;
    _sy = sy;
    _estimated = false;
}

void SubPixelDetector::resetParams()
{
    _cx = _cy = 0.0;
    _sx = _sy = 4.0;
    _estimated = false;
}

double SubPixelDetector::getCentralIntensity()
{
    if (!_estimated) SPOTKIT_THROW("Not estimated");
    double x, y;
    getSubPixelPos(x, y);
    // Truncation picks the pixel by dropping the fraction, without rounding or interpolation:
    // (12.9, 7.2) reads pixel (12, 7).
    return _image->getPixel(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y)));
}

void SubPixelDetector::checkEstimated(const char* file) const
{
    if (!_estimated)
        throw SpotKitError(__LINE__, file,
                           "The model has not been estimated or the estimation has failed",
                           &g_spotKitLogger, 40000);
}

void SubPixelDetector::estimatedCentre(const Sequence& sequence, double& x, double& y) const
{
    checkEstimated(sequence.file);
    x = (*_estimParams)[sequence.centreX];
    y = (*_estimParams)[sequence.centreY];
}

double SubPixelDetector::estimatedRMS(const Sequence& sequence)
{
    checkEstimated(sequence.file);
    return _ctrl->getSolver()->getRMSAfter();
}

const Matrix& SubPixelDetector::estimatedCentreCov(const Sequence& sequence)
{
    checkEstimated(sequence.file);
    // Picks the centre's 2 x 2 block out of the full parameter covariance: with centre indices 3
    // and 4 it reads elements (3,3), (3,4), (4,3) and (4,4). The matrix is a member, so a returned
    // reference changes with the next call.
    const unsigned int i = sequence.centreX, j = sequence.centreY;
    Matrix& c = *_centerCov;
    c[0][0] = _ctrl->getNormalizedCov(i, i);
    c[0][1] = _ctrl->getNormalizedCov(i, j);
    c[1][0] = _ctrl->getNormalizedCov(j, i);
    c[1][1] = _ctrl->getNormalizedCov(j, j);
    return c;
}

namespace {

// The extremes of row [x0, x1) by the strict comparisons of the scalar
// loop, eight lanes at a time: maxps and minps keep their second operand
// unless the first is strictly beyond it, as the loop does. Only a zero
// of either sign met after one of the other could come out with the other
// sign; a blur of grey levels has no -0.
__attribute__((target("avx2"))) void rowRangeWide(const float* row, int x0, int x1, float& lo,
                                                  float& hi)
{
    // Every lane starts from the running extremes, so the result carries over from row to row and
    // a row shorter than eight pixels leaves them unchanged here.
    __m256 vlo = _mm256_set1_ps(lo), vhi = _mm256_set1_ps(hi);
    int x = x0;
    for (; x + 8 <= x1; x += 8) {
        const __m256 v = _mm256_loadu_ps(row + x);
        // The operand order matters: with a NaN in v the second operand is kept, just as the
        // scalar comparison skips it.
        vhi = _mm256_max_ps(v, vhi);
        vlo = _mm256_min_ps(v, vlo);
    }
    float l[8], h[8];
    _mm256_storeu_ps(l, vlo);
    _mm256_storeu_ps(h, vhi);
    for (int k = 0; k < 8; ++k) {
        if (h[k] > hi) hi = h[k];
        if (l[k] < lo) lo = l[k];
    }
    // Handles the last pixels one by one, so no load runs past x1: from 7 to 26, two blocks cover
    // 7 to 22 and this loop takes 23, 24 and 25.
    for (; x < x1; ++x) {
        if (row[x] > hi) hi = row[x];
        if (row[x] < lo) lo = row[x];
    }
}

}  // namespace

void SubPixelDetector::blurredRange(const IImage& blurred, double& minimum, double& maximum) const
{
    // If the margin leaves no interior, as with a width of 10 and a margin of 5, these values come
    // back unchanged, with the minimum above the maximum.
    minimum = 255.0;
    maximum = 0.0;
    const int m = _blurMargin;
    const int w = blurred.getWidth(), h = blurred.getHeight();
    // Tested once and kept; rowRangeWide uses instructions that a processor without AVX2 cannot
    // execute.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) {
        // Floats compare as their doubles do.
        float lo = 255.0f, hi = 0.0f;
        for (int y = m; y < h - m; ++y) rowRangeWide(blurred.row<float>(y), m, w - m, lo, hi);
        minimum = lo;
        maximum = hi;
        return;
    }
    for (int y = m; y < h - m; ++y) {
        const float* row = blurred.row<float>(y);
        for (int x = m; x < w - m; ++x) {
            const double v = row[x];
            if (v > maximum) maximum = v;
            if (v < minimum) minimum = v;
        }
    }
}

}  // namespace tgt
