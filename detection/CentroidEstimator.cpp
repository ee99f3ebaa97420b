/*
 * Fits the mean point of a set of points and measures how far each datum lies from it. Points are
 * checked once, when setDataColl hands them to the base class, so the loops of computeEstimation
 * index d values without further checks. The estimate is left in the inherited members, while
 * computeResiduals takes its parameters from the caller and its points from the stored collection.
 */
#include "detection/CentroidEstimator.h"

#include <cmath>

#include "detection/AnalyzerLogger.h"

CentroidEstimator::CentroidEstimator(unsigned int dimension)
{
    init(dimension, 2);
}

CentroidEstimator::~CentroidEstimator() = default;

void CentroidEstimator::setDataColl(const std::vector<Vector>& data)
{
    const unsigned int d = getNbParams();
    for (const auto& p : data)
        if (p.size() != d) ANALYZER_THROW("Invalid vector dimension");
    Estimator::setDataColl(data);
}

bool CentroidEstimator::computeEstimation(const std::vector<Vector>& data)
{
    const unsigned int d = getNbParams();
    const double n = static_cast<double>(data.size());
    Vector mean(d);
    for (const auto& p : data)
        for (unsigned int j = 0; j < d; ++j) mean[j] += p[j];
    for (unsigned int j = 0; j < d; ++j) mean[j] /= n;

    Matrix cov(d, d, Matrix::ZERO);
    // Computes the upper triangle and mirrors it, which keeps the matrix symmetric. For the
    // one-dimensional points 1 and 3 the mean is 2 and the single entry (1 + 1) / 2 = 1.
    for (unsigned int j = 0; j < d; ++j)
        for (unsigned int k = j; k < d; ++k) {
            double s = 0.0;
            for (const auto& p : data) s += (p[j] - mean[j]) * (p[k] - mean[k]);
            cov[j][k] = s / n;
            cov[k][j] = cov[j][k];
        }
    _vEstimParams = mean;
    _mEstimCov = cov;
    return true;
}

void CentroidEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    const auto& data = getDataColl();
    if (residuals.size() != data.size()) ANALYZER_THROW("Invalid vector dimension");
    const unsigned int d = getNbParams();
    if (params.size() != d) ANALYZER_THROW("Invalid vector dimension");
    for (std::size_t i = 0; i < data.size(); ++i) {
        double s = 0.0;
        for (unsigned int j = 0; j < d; ++j) {
            const double e = data[i][j] - params[j];
            s += e * e;
        }
        residuals[static_cast<unsigned int>(i)] = std::sqrt(s);
    }
}
