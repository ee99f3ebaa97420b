/*
 * Robust fit by random sampling: filterData scores each successful sample estimate by the median
 * of its squared residuals and keeps the residuals of the best one. That median gives the
 * threshold, which setOutlierFlags compares with the kept residuals to fill the inherited flags.
 */
#include "library/processing/math/LMedS.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "library/processing/math/MathError.h"

namespace {
constexpr double kLMedSSqrtEps = 1.4901161193847656e-08;  // sqrt(2^-52)
}

LMedS::LMedS()
{
    _dOutliersRatio = 0.4;
}

LMedS::~LMedS() = default;

void LMedS::setOutliersRatio(double ratio)
{
    if (ratio >= 0.5) MATH_THROW("Invalid outliers ratio, should be in ]0;0.5[");
    RobustCtrl::setOutliersRatio(ratio);
}

double LMedS::getOutliersThreshold() const
{
    checkDone();
    return _dOutliersThreshold;
}

void LMedS::setOutlierFlags(const Vector& squaredResiduals)
{
    if (squaredResiduals.size() != _outlierFlags.size())
        MATH_THROW("Invalid residuals vector size");
    // The negated comparison also flags a NaN residual, since NaN is never below the threshold.
    for (size_t k = 0; k < _outlierFlags.size(); ++k)
        _outlierFlags[k] = !(squaredResiduals[static_cast<unsigned int>(k)] < _dOutliersThreshold);
}

bool LMedS::filterData()
{
    const uint64_t m = computeNbSamples(_dOutliersRatio);
    const unsigned int n = _pEstimator->getNbData();
    const unsigned int s = _pEstimator->getNbMinData();

    double bestMedian = DBL_MAX;
    Vector bestSquared;
    uint64_t attempts = 0;
    uint64_t successes = 0;
    Vector residuals(n);
    std::vector<double> sorted(n);
    // With m = 10, the loop ends at the tenth success or after 20 attempts.
    while (m > 0 && attempts < 2 * m) {
        if (randSampleEstim(residuals)) {
            Vector squared = residuals * residuals;
            const Vector& sq = squared;
            sorted.assign(sq.begin(), sq.begin() + n);
            // Both median indices are at most n / 2, so ordering that prefix is enough: n = 6
            // averages indices 3 and 2, n = 5 reads index 2 twice.
            std::partial_sort(sorted.begin(), sorted.begin() + n / 2 + 1, sorted.end());
            const double median = (sorted[n / 2] + sorted[(n - 1) / 2]) / 2.0;
            if (median < bestMedian) {
                bestMedian = median;
                bestSquared = squared;
            }
            ++successes;
        }
        ++attempts;
        if (successes >= m) break;
    }
    // No sample recorded (every median NaN) counts as a failed filtering.
    if (m == 0 || successes < m || bestSquared.size() != n) return false;

    const double sigma = 1.4826 * (1.0 + 5.0 / static_cast<double>(n - s)) * std::sqrt(bestMedian);
    _dOutliersThreshold = 6.25 * sigma * sigma;
    // Without this floor a median of 0 would give a zero threshold, and the strict comparison
    // would flag even exact fits.
    if (_dOutliersThreshold < kLMedSSqrtEps) _dOutliersThreshold = kLMedSSqrtEps;
    setOutlierFlags(bestSquared);
    return true;
}
