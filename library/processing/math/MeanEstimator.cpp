/*
 * Averages the collected vectors and derives a covariance divided by n, not n - 1, so the data 1
 * and 3 give mean 2 and covariance 1. The data size is also the parameter count, so setDataSize
 * must come before setDataColl, which checks against it. The results go to the members inherited
 * from Estimator.
 */
#include "library/processing/math/MeanEstimator.h"

#include "library/processing/math/MathError.h"

MeanEstimator::MeanEstimator()
{
    init(1, 1);
}

MeanEstimator::~MeanEstimator() = default;

void MeanEstimator::setDataSize(unsigned int n)
{
    init(n, 1);
}

void MeanEstimator::setDataColl(const std::vector<Vector>& data)
{
    const unsigned int d = getNbParams();
    for (const auto& p : data)
        if (p.size() != d) MATH_THROW("Invalid data vector size in collection");
    Estimator::setDataColl(data);
}

bool MeanEstimator::computeEstimation(const std::vector<Vector>& data)
{
    const unsigned int d = getNbParams();
    const double n = static_cast<double>(data.size());
    Vector mean(d);
    for (const auto& p : data) mean += p;
    mean /= n;

    Matrix cov(d, d);
    double* c = cov.data();
    // Just the upper triangle is summed; the mirroring below fills the rest, which keeps the
    // matrix exactly symmetric.
    for (const auto& p : data)
        for (unsigned int j = 0; j < d; ++j)
            for (unsigned int i = j; i < d; ++i)
                c[j * d + i] += (p[j] - mean[j]) * (p[i] - mean[i]);
    cov /= n;
    c = cov.data();
    for (unsigned int j = 0; j < d; ++j)
        for (unsigned int i = j + 1; i < d; ++i) c[i * d + j] = c[j * d + i];

    _vEstimParams = mean;
    _mEstimCov = cov;
    return true;
}

void MeanEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    const std::vector<Vector>& data = getDataColl();
    // Written without a size check: residuals must already hold one slot per datum.
    double* out = residuals.data();
    for (size_t i = 0; i < data.size(); ++i) out[i] = (data[i] - params).length();
}
