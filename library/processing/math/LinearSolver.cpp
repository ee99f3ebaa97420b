/*
 * Runs each least-squares solve as a fixed sequence: reset the results, let the subclass's
 * solveSystem fill in the solution, then derive residuals and statistics from it. The two solve
 * overloads share init and computeStats and differ in the residual, A x - b or A x. computeStats
 * comes last because it reads the residuals and rescales the covariance that solveSystem may have
 * written.
 */
#include "library/processing/math/LinearSolver.h"

#include <cmath>

LinearSolver::LinearSolver() = default;

LinearSolver::~LinearSolver() = default;

void LinearSolver::solve(const Matrix& A, const Vector& b)
{
    if (A.getRow() != b.getSize()) MATH_THROW("Uncompatible matrix/vector size");
    init(A);
    solveSystem(A, b);
    _bSolveDone = true;
    _vResiduals = A * _vSolution - b;
    computeStats(A);
}

void LinearSolver::solve(const Matrix& A)
{
    init(A);
    solveSystem(A);
    _bSolveDone = true;
    _vResiduals = A * _vSolution;
    computeStats(A);
}

void LinearSolver::init(const Matrix& A)
{
    if (A.getRow() < A.getCol()) MATH_THROW("Invalid matrix size, need more row than col");
    // These values remain when solveSystem sets no condition, rank or covariance of its own.
    _dCondition = -1.0;
    _nRank = ~0u;
    _vSolution = Vector(A.getCol(), Vector::ZERO);
    _mCovariance = Matrix(A.getCol(), A.getCol(), Matrix::IDENTITY);
}

// The covariance is scaled by the variance of unit weight, with m - n degrees
// of freedom; without redundancy it is left as the solve set it.
void LinearSolver::computeStats(const Matrix& A)
{
    const int m = A.getRow(), n = A.getCol();
    const double rr = _vResiduals.dot(_vResiduals);
    // With m = 6, n = 4 and rr = 8, the RMS is sqrt(8 / 6) = 1.155, the SEUW is sqrt(8 / 2) = 2
    // and the covariance is multiplied by 4.
    _dRMS = std::sqrt(rr / m);
    _dSEUW = m > n ? std::sqrt(rr / (m - n)) : -1.0;
    // A square root is never negative, so -1.0 can only be the marker for m == n.
    if (_dSEUW != -1.0) _mCovariance *= _dSEUW * _dSEUW;
}

void LinearSolver::checkSolved() const
{
    if (!_bSolveDone) MATH_THROW("Call solve before use");
}

const Vector& LinearSolver::getVecSol() const
{
    checkSolved();
    return _vSolution;
}

const Matrix& LinearSolver::getCov() const
{
    checkSolved();
    return _mCovariance;
}

const Vector& LinearSolver::getResiduals() const
{
    checkSolved();
    return _vResiduals;
}

double LinearSolver::getMatCond() const
{
    checkSolved();
    return _dCondition;
}

unsigned int LinearSolver::getMatRank() const
{
    checkSolved();
    return _nRank;
}

double LinearSolver::getRMS() const
{
    checkSolved();
    return _dRMS;
}

double LinearSolver::getSEUW() const
{
    checkSolved();
    return _dSEUW;
}

unsigned int LinearSolver::getNbEquations() const
{
    checkSolved();
    return _vResiduals.size();
}

unsigned int LinearSolver::getNbVariables() const
{
    checkSolved();
    return _vSolution.size();
}
