#include "library/processing/math/RobustCtrl.h"

#include <climits>
#include <cmath>

#include "library/processing/math/MathError.h"

namespace {
constexpr double kRobustCtrlEps = 2.220446049250313e-16;  // 2^-52
}

RobustCtrl::RobustCtrl() = default;

RobustCtrl::~RobustCtrl() = default;

void RobustCtrl::setEstimator(Estimator* estimator)
{
    _pEstimator = estimator;
    _bDone = false;
}

void RobustCtrl::setOutliersRatio(double ratio)
{
    if (!(ratio > 0.0 && ratio <= 1.0)) MATH_THROW("Invalid outliers ratio, should be in ]0, 1]");
    _bDone = false;
    _dOutliersRatio = ratio;
}

void RobustCtrl::setSuccessRatio(double ratio)
{
    if (!(ratio >= 0.0)) MATH_THROW("Invalid success ratio should be in [0;1[");
    if (ratio > 0.9999999999999998) MATH_THROW("Invalid success ratio, can't ensure such ratio");
    _bDone = false;
    _dSuccessRatio = ratio;
}

unsigned int RobustCtrl::computeNbSamples(double outliersRatio) const
{
    if (!(outliersRatio >= 0.0 && outliersRatio <= 1.0))
        MATH_THROW("Invalid outlier ratio should be in [0;1]");
    // (1 - e)^s by repeated squaring on the integer exponent.
    unsigned int s = _pEstimator->getNbMinData();
    double base = 1.0 - outliersRatio;
    double clean = 1.0;
    while (s != 0) {
        if (s & 1u) clean *= base;
        base *= base;
        s >>= 1;
    }
    const double w = 1.0 - clean;  // chance that a sample holds an outlier
    if (w < kRobustCtrlEps || std::fabs(w - 1.0) < kRobustCtrlEps) MATH_THROW("Bad outlier ratio");
    const double samples = std::log(1.0 - _dSuccessRatio) / std::log(w);
    return samples >= static_cast<double>(UINT_MAX) ? UINT_MAX : static_cast<unsigned int>(samples);
}

bool RobustCtrl::randSampleEstim(Vector& residuals)
{
    std::vector<Vector> sample;
    _pEstimator->getDataRandomSample(sample);
    if (_pEstimator->estim(sample)) {
        _pEstimator->getResiduals(_pEstimator->getEstimParams(), residuals);
        return true;
    }
    residuals.zeroed();
    return false;
}

bool RobustCtrl::robustEstimation()
{
    if (_pEstimator == nullptr) MATH_THROW("Set estimator before use");
    const unsigned int n = _pEstimator->getNbData();
    if (n < 2 * _pEstimator->getNbMinData())
        MATH_THROW("Too few data to compute robust estimation");

    _bDone = false;  // also when the filtering or the final estimation throws
    _outlierFlags.resize(n, false);
    if (!filterData()) {
        _pEstimator->_bEstimated = false;
        return false;
    }

    std::vector<Vector> inliers;
    _bDone = true;
    getInlierColl(inliers);
    try {
        _bDone = _pEstimator->estim(inliers);
    } catch (...) {
        _bDone = false;
        throw;
    }
    if (_bDone) {
        _vEstimParams = _pEstimator->getEstimParams();
        computeInlierRms();
    }
    return _bDone;
}

void RobustCtrl::computeInlierRms()
{
    const unsigned int n = _pEstimator->getNbData();
    Vector residuals(n);
    _pEstimator->getResiduals(_vEstimParams, residuals);
    double sum = 0.0;
    unsigned int count = 0;
    for (unsigned int k = 0; k < n; ++k) {
        if (k < _outlierFlags.size() && !_outlierFlags[k]) {
            const double r = static_cast<const Vector&>(residuals)[k];
            sum += r * r;
            ++count;
        }
    }
    _dInlierRms = count > 0 ? std::sqrt(sum / count) : 0.0;
}

void RobustCtrl::checkDone() const
{
    if (!_bDone) MATH_THROW("Call robustEstimation before use");
}

const Vector& RobustCtrl::getEstimParams() const
{
    checkDone();
    return _vEstimParams;
}

double RobustCtrl::getInlierRms() const
{
    checkDone();
    return _dInlierRms;
}

unsigned int RobustCtrl::getNbOutliers() const
{
    checkDone();
    unsigned int count = 0;
    for (bool flag : _outlierFlags) count += flag ? 1u : 0u;
    return count;
}

bool RobustCtrl::isOutlier(unsigned int i) const
{
    checkDone();
    if (i >= _pEstimator->getNbData() || i >= _outlierFlags.size())
        MATH_THROW("Invalid index value");
    return _outlierFlags[i];
}

void RobustCtrl::getInlierColl(std::vector<Vector>& out) const
{
    checkDone();
    out.clear();
    const std::vector<Vector>& data = _pEstimator->getDataColl();
    for (size_t k = 0; k < data.size() && k < _outlierFlags.size(); ++k)
        if (!_outlierFlags[k]) out.push_back(data[k]);
}
