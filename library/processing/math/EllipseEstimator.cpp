/*
 * Fits a conic by writing one linear equation per point and solving the system with the SVD
 * solver. Setting the collection also fills a grid, from which the random samples of five points
 * are later drawn. The estimation itself uses only the points passed to it, so it serves a sample
 * as well as the whole collection.
 */
#include "library/processing/math/EllipseEstimator.h"

#include "library/processing/math/MathError.h"

EllipseEstimator::EllipseEstimator()
{
    init(5, 5);
}

EllipseEstimator::~EllipseEstimator() = default;

void EllipseEstimator::setDataColl(const std::vector<Vector>& data)
{
    // The base class goes first: it refuses fewer than five points before the grid is touched.
    Estimator::setDataColl(data);
    _buckets.init(2);
    _buckets.setNbBuckets(0, 8);
    _buckets.setNbBuckets(1, 8);
    _buckets.setDataColl(data);
}

bool EllipseEstimator::computeEstimation(const std::vector<Vector>& data)
{
    const int n = static_cast<int>(data.size());
    Matrix A(n, 5, Matrix::NO_INIT);
    Vector b(n, Vector::NO_INIT);
    double* a = A.data();
    for (int i = 0; i < n; ++i) {
        const double x = data[i][0];
        const double y = data[i][1];
        double* row = a + 5 * i;
        row[0] = y * y;
        row[1] = x * y;
        row[2] = x;
        row[3] = y;
        row[4] = 1.0;
        // The x^2 coefficient is fixed at 1 and its term moved to the right-hand side. Point (2,
        // 3) gives the row 9, 6, 2, 3, 1 and b = -4.
        b[i] = -x * x;
    }
    _solver.solve(A, b);
    _vEstimParams = _solver.getVecSol();
    _mEstimCov = _solver.getCov();
    return true;
}

void EllipseEstimator::computeDataRandomSample(std::vector<Vector>& sample) const
{
    _buckets.getDataRandomSample(sample, 5);
}

void EllipseEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    // Longer vectors are accepted, and values past the fifth are ignored.
    if (params.size() < 5) MATH_THROW("Invalid parameter, size of params must be 5 or more");
    const std::vector<Vector>& data = getDataColl();
    const auto n = static_cast<unsigned int>(data.size());
    if (residuals.size() != n) residuals = Vector(n);
    double* out = residuals.data();
    for (unsigned int i = 0; i < n; ++i) {
        const double x = data[i][0];
        const double y = data[i][1];
        out[i] = x * x + params[0] * y * y + params[1] * x * y + params[2] * x + params[3] * y +
                 params[4];
    }
}
