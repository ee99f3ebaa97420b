/*
 * Estimates one residual at a given point as the inverse-distance weighted mean of the
 * observations, with the weighted variance as its covariance. The point must be set before an
 * estimation; computeEstimation and computeResiduals are the steps the Estimator base class asks
 * for.
 */
#include "correction/residual_mesh/ResidualsEstimator.h"

#include <cmath>

#include "correction/residual_mesh/Utils.h"
#include "correction/residual_mesh/WarpMeshError.h"

ResidualsEstimator::ResidualsEstimator()
{
    init(1, 1);
}

ResidualsEstimator::~ResidualsEstimator() = default;

// Sizes are checked before the base class gets the data, so the other methods can index d[0] to
// d[2] unchecked.
void ResidualsEstimator::setDataColl(const std::vector<Vector>& data)
{
    for (const Vector& d : data)
        if (d.size() != 3) WARPMESH_THROW("Invalid data vector size in collection!");
    Estimator::setDataColl(data);
}

void ResidualsEstimator::setCurrentPoint(double u, double v)
{
    _currentPoint[0] = u;
    _currentPoint[1] = v;
    _currentPoint[2] = 1.0;
}

void ResidualsEstimator::setExponent(double exponent)
{
    _dBlurrFactor = exponent;
}

bool ResidualsEstimator::computeEstimation(const std::vector<Vector>& sample)
{
    // The third coordinate is 0 until setCurrentPoint stores 1 there.
    if (_currentPoint[2] == 0.0) WARPMESH_THROW("Current Point Coords not initialized!");
    // p = sum(w r) / sum(w), c = sum(w (r - p)^2) / sum(w), w = 1 / d^exponent
    double sum = 0.0, p = 0.0;
    for (const Vector& d : sample) {
        const double w =
            rc::computeInvDist(_currentPoint[0], _currentPoint[1], d[0], d[1], _dBlurrFactor);
        sum += w;
        p += w * d[2];
    }
    // With equal weights, residuals 1 and 3 give p = 2 and c = 1. An empty sample gives 0 *
    // infinity, a NaN, and ends in false.
    p = p * (1.0 / sum);
    double c = 0.0;
    for (const Vector& d : sample) {
        const double w =
            rc::computeInvDist(_currentPoint[0], _currentPoint[1], d[0], d[1], _dBlurrFactor);
        c += w * (d[2] - p) * (d[2] - p);
    }
    c = c * (1.0 / sum);
    // Weights that vanish or overflow give no estimate.
    if (!std::isfinite(p) || !std::isfinite(c)) return false;
    // The results are stored only once both are known to be finite.
    _vEstimParams[0] = p;
    _mEstimCov[0][0] = c;
    return true;
}

void ResidualsEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    const std::vector<Vector>& data = getDataColl();
    const double p = params[0];
    for (std::size_t k = 0; k < data.size(); ++k)
        residuals[static_cast<unsigned int>(k)] = std::fabs(data[k][2] - p);
}
