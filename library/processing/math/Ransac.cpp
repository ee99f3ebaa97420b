#include "library/processing/math/Ransac.h"

#include <cmath>
#include <vector>

#include "library/processing/math/MathError.h"

Ransac::Ransac()
{
    _dOutliersRatio = 1.0;
}

Ransac::~Ransac() = default;

void Ransac::setOutliersThreshold(double threshold)
{
    if (threshold < 0.0) MATH_THROW("Invalid parameter, outliersThreshold should be positive");
    _bDone = false;
    _dOutliersThreshold = threshold;
}

void Ransac::setSupportThreshold(unsigned int support)
{
    _bDone = false;
    _nSupportThreshold = support;
}

bool Ransac::filterData()
{
    const unsigned int n = _pEstimator->getNbData();
    const unsigned int s = _pEstimator->getNbMinData();
    const bool unbounded = !(_dOutliersRatio < 1.0);
    // With threshold 0 no datum is ever an inlier, so an unbounded search
    // could never end.
    if (unbounded && _dOutliersThreshold == 0.0)
        MATH_THROW("Invalid parameter, outliersThreshold should be positive");

    Vector residuals(n);
    std::vector<bool> flags(n, false);
    const unsigned int support =
        (_nSupportThreshold == 0 || _nSupportThreshold > n) ? n : _nSupportThreshold;
    unsigned int samples = unbounded ? kMaxUnboundedSamples : computeNbSamples(_dOutliersRatio);
    double ratioEstimate = _dOutliersRatio;
    const unsigned int maxFailures = 10 * s;
    unsigned int best = 0;
    unsigned int estimated = 0;
    unsigned int failures = 0;

    if (samples == 0) return true;
    while (estimated < samples) {
        if (failures >= maxFailures) return false;
        if (!randSampleEstim(residuals)) {
            ++failures;
            continue;
        }
        failures = 0;
        unsigned int inliers = 0;
        const Vector& r = residuals;
        for (unsigned int k = 0; k < n; ++k) {
            flags[k] = !(std::fabs(r[k]) < _dOutliersThreshold);
            if (!flags[k]) ++inliers;
        }
        if (inliers > best) {
            best = inliers;
            _outlierFlags = flags;
            if (inliers >= support) return true;
            const double h = static_cast<double>(n - inliers) / static_cast<double>(n);
            if (h < ratioEstimate) {
                ratioEstimate = h;
                samples = computeNbSamples(h);
            }
        }
        ++estimated;
    }
    return true;
}
