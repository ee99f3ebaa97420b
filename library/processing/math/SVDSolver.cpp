#include "library/processing/math/SVDSolver.h"

#include "library/processing/math/LinearAlgebra.h"

SVDSolver::SVDSolver() = default;

SVDSolver::~SVDSolver() = default;

void SVDSolver::svdDecomp(const Matrix& A)
{
    const int m = A.getRow(), n = A.getCol();
    _mU = Matrix(m, n, Matrix::NO_INIT);
    _mV = Matrix(n, n, Matrix::NO_INIT);
    _vS = Vector(n, Vector::NO_INIT);
    if (!svd(A, _mU, _vS, _mV)) MATH_THROW("SVD decomposition failed");
    // Values at or below 2^-52 * S[0] are cut and weigh nothing below.
    singularValuesThreshold(_vS, _nRank, _dCondition, -1.0);
    svdCovariance(_vS, _mV, _mCovariance);
}

void SVDSolver::solveSystem(const Matrix& A, const Vector& b)
{
    svdDecomp(A);
    Matrix P(A.getCol(), A.getRow(), Matrix::ZERO);
    svdInverse(_mU, _vS, _mV, P);
    _vSolution = P * b;
}

// The right singular vector of the smallest singular value (unit length).
void SVDSolver::solveSystem(const Matrix& A)
{
    svdDecomp(A);
    if (A.getCol() > 0) _vSolution = _mV.getColVector(A.getCol() - 1);
}
