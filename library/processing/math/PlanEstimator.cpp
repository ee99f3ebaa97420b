/*
 * Fits a plane by solving one homogeneous equation per point, with the row (x, y, z, -1), for a
 * four-vector. That vector has unit length as a whole, so its first three values need not form a
 * unit normal; residuals and RMS are divided by their length to become distances. setDataColl
 * accepts only points of size 3, and computeEstimation reads three values from each without a test
 * of its own.
 */
#include "library/processing/math/PlanEstimator.h"

#include <cmath>

#include "library/processing/math/MathError.h"
#include "library/processing/math/SVDSolver.h"

PlanEstimator::PlanEstimator() : _pSolver(std::make_unique<SVDSolver>())
{
    init(4, 4);
}

PlanEstimator::~PlanEstimator() = default;

void PlanEstimator::setDataColl(const std::vector<Vector>& data)
{
    for (const auto& p : data)
        if (p.size() != 3) MATH_THROW("Invalid data vector size in collection");
    Estimator::setDataColl(data);
}

Vector PlanEstimator::getNormal() const
{
    const Vector& p = getEstimParams();
    Vector normal(3);
    normal[0] = p[0];
    normal[1] = p[1];
    normal[2] = p[2];
    return normal;
}

double PlanEstimator::getDistToOrigin() const
{
    return getEstimParams()[3];
}

double PlanEstimator::getRMS3D() const
{
    if (!_bEstimated) MATH_THROW("Call estim before use");
    return _dRMS3D;
}

void PlanEstimator::computeResiduals(const Vector& params, const std::vector<Vector>& data,
                                     Vector& residuals)
{
    if (residuals.size() != data.size()) MATH_THROW("Uncompatible vector/coll sizes");
    if (params.size() != 4) MATH_THROW("Invalid parameters vector size");
    const double a = params[0], b = params[1], c = params[2], d = params[3];
    const double norm = std::sqrt(a * a + b * b + c * c);
    double* out = residuals.data();
    for (size_t i = 0; i < data.size(); ++i) {
        const Vector& p = data[i];
        // The scale of params cancels out: with (0, 0, 2, 4), the plane z = 2, the point (0, 0, 5)
        // gives 10 / 2 - 4 / 2 = 3. Negating params flips the sign.
        out[i] = (p[0] * a + p[1] * b + p[2] * c) / norm - d / norm;
    }
}

void PlanEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    computeResiduals(params, getDataColl(), residuals);
}

bool PlanEstimator::computeEstimation(const std::vector<Vector>& data)
{
    const int n = static_cast<int>(data.size());
    Matrix A(n, 4, Matrix::NO_INIT);
    double* a = A.data();
    for (int i = 0; i < n; ++i) {
        a[4 * i + 0] = data[i][0];
        a[4 * i + 1] = data[i][1];
        a[4 * i + 2] = data[i][2];
        a[4 * i + 3] = -1.0;
    }
    _pSolver->solve(A);
    // Points that coincide or lie on one line fit more than one plane; returning here keeps the
    // former parameters, covariance and RMS.
    if (_pSolver->getMatRank() < 3) return false;
    const Vector& x = _pSolver->getVecSol();
    _vEstimParams = x;
    _mEstimCov = _pSolver->getCov();
    const double normal = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    _dRMS3D = _pSolver->getRMS() / normal;
    return true;
}
