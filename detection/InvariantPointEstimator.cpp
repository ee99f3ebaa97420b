/*
 * Stacks three linear equations per transformation into one system, solves it by SVD for the two
 * positions of the fixed point, and measures how far each transformation misses it. setDataColl
 * checks the length of each datum; the solve and the residuals then index the values without
 * checking again. The solve works on the data passed to it, the residuals on the stored
 * collection.
 */
#include "detection/InvariantPointEstimator.h"

#include <cmath>

#include "detection/AnalyzerLogger.h"
#include "library/processing/math/Euler.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/SVDSolver.h"

namespace {

MatrixR ipeRotation(const Vector& datum)
{
    return MatrixR(Euler(datum(0, 3)));
}

}  // namespace

InvariantPointEstimator::InvariantPointEstimator() : _pSolver(new SVDSolver)
{
    init(6, 3);
}

InvariantPointEstimator::~InvariantPointEstimator() = default;

void InvariantPointEstimator::setDataColl(const std::vector<Vector>& data)
{
    for (const auto& p : data)
        if (p.size() != 6) ANALYZER_THROW("Invalid dataColl, vector size should be 6");
    Estimator::setDataColl(data);
}

bool InvariantPointEstimator::computeEstimation(const std::vector<Vector>& data)
{
    const unsigned int n = static_cast<unsigned int>(data.size());
    // Must start at zero: each row receives only a row of R and a single -1, for R a - b = -t.
    Matrix A(3 * n, 6u, Matrix::ZERO);
    Vector c(3 * n);
    for (unsigned int i = 0; i < n; ++i) {
        const MatrixR R = ipeRotation(data[i]);
        for (unsigned int r = 0; r < 3; ++r) {
            for (unsigned int k = 0; k < 3; ++k) A[3 * i + r][k] = R[r][k];
            A[3 * i + r][3 + r] = -1.0;
            c[3 * i + r] = -data[i][3 + r];
        }
    }
    _pSolver->solve(A, c);
    // Rotations that all share one axis leave the point free to slide along it; the rank then
    // drops below 6 and nothing is stored.
    if (_pSolver->getMatRank() != 6) return false;
    _vEstimParams = _pSolver->getVecSol();
    _mEstimCov = _pSolver->getCov();
    return true;
}

void InvariantPointEstimator::computeResiduals(const Vector& params, Vector& residuals) const
{
    if (params.size() != 6) ANALYZER_THROW("Invalid parameters, size of params must equal to 6");
    const auto& data = getDataColl();
    const unsigned int n = static_cast<unsigned int>(data.size());
    if (residuals.size() != n) residuals = Vector(n);
    for (unsigned int i = 0; i < n; ++i) {
        const MatrixR R = ipeRotation(data[i]);
        double s = 0.0;
        for (unsigned int r = 0; r < 3; ++r) {
            const double e = R[r][0] * params[0] + R[r][1] * params[1] + R[r][2] * params[2] +
                             data[i][3 + r] - params[3 + r];
            s += e * e;
        }
        residuals[i] = std::sqrt(s);
    }
}
