/*
 * Fits a 2D line in closed form: computeEstimation reduces the points to their centroid and second
 * moments, derives two perpendicular candidate angles, and keeps the one with the smaller sum of
 * squared residuals. The static computeResiduals scores the candidates, and the override applies
 * it to the stored collection, so both use one residual formula.
 */
#include "library/processing/math/LineEstimator.h"

#include <cmath>

#include "library/processing/math/MathError.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kLineEstimatorHalfPi = 1.5707963267948966;

// Into (-pi/2, pi/2].
double wrapAngle(double t)
{
    // For t = 3 pi / 4 the floor is 0 and the result becomes -pi / 4; for t = -pi / 2 the floor is
    // -1 and the result is pi / 2.
    double a = t - std::floor(t / kPi) * kPi;
    if (a > kLineEstimatorHalfPi) a -= kPi;
    return a;
}

}  // namespace

LineEstimator::LineEstimator()
{
    init(2, 2);
}

LineEstimator::~LineEstimator() = default;

void LineEstimator::setDataColl(const std::vector<Vector>& data)
{
    for (const auto& p : data)
        if (p.size() != 2) MATH_THROW("Invalid data vector size in collection");
    Estimator::setDataColl(data);
}

void LineEstimator::computeResiduals(const Vector& params, const std::vector<Vector>& data,
                                     Vector& residuals)
{
    if (residuals.size() != data.size()) MATH_THROW("Uncompatible vector/coll sizes");
    const double c = std::cos(params[0]);
    const double s = std::sin(params[0]);
    const double rho = params[1];
    double* out = residuals.data();
    for (size_t i = 0; i < data.size(); ++i) out[i] = c * data[i][1] - s * data[i][0] - rho;
}

void LineEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    computeResiduals(params, getDataColl(), residuals);
}

bool LineEstimator::computeEstimation(const std::vector<Vector>& data)
{
    const double n = static_cast<double>(data.size());
    double mx = 0.0, my = 0.0;
    for (const auto& p : data) {
        mx += p[0];
        my += p[1];
    }
    mx /= n;
    my /= n;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    for (const auto& p : data) {
        const double dx = p[0] - mx;
        const double dy = p[1] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    sxx /= n;
    syy /= n;
    sxy /= n;

    const double diff = sxx - syy;
    if (diff == 0.0 && sxy == 0.0) return false;
    // The squared distances are stationary where tan(2 theta) = 2 sxy / (sxx - syy). Equal
    // variances would divide by zero, hence the direct pi / 4.
    const double theta0 = diff == 0.0 ? kPi / 4.0 : 0.5 * std::atan2(2.0 * sxy / diff, 1.0);

    // The stationary angle may be the worst line instead of the best, so its perpendicular is
    // tried too. For (0, 0) and (2, 2), pi / 4 leaves a sum of about 0 and -pi / 4 a sum of about
    // 4.
    const double candidates[2] = {wrapAngle(theta0), wrapAngle(theta0 + kLineEstimatorHalfPi)};
    double sums[2];
    double rhos[2];
    Vector residuals(static_cast<unsigned int>(data.size()));
    for (int k = 0; k < 2; ++k) {
        const double a = candidates[k];
        // For a fixed angle, the best line passes through the centroid.
        rhos[k] = std::cos(a) * my - std::sin(a) * mx;
        Vector params(2);
        params[0] = a;
        params[1] = rhos[k];
        computeResiduals(params, data, residuals);
        sums[k] = residuals.dot(residuals);
    }
    const int winner = sums[0] < sums[1] ? 0 : 1;
    _vEstimParams[0] = candidates[winner];
    _vEstimParams[1] = rhos[winner];
    return true;
}
