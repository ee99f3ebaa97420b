/*
 * Checks, clears and hands out the residual and Jacobian buffers around the evaluations a derived
 * class supplies. Each public evaluation first confirms that initCostFun has run. The two buffers
 * are shared by all evaluations, so a returned reference shows whatever the latest one wrote.
 * Forward differences go back through getFunValue, which means that a numerical Jacobian also
 * overwrites the residuals.
 */
#include "library/processing/math/CostFun.h"

#include <cmath>

#include "library/processing/math/MathError.h"

namespace {
constexpr double kSqrtEps = 1.4901161193847656e-08;  // sqrt(2^-52)
}

CostFun::CostFun() = default;

CostFun::~CostFun() = default;

void CostFun::checkInit() const
{
    if (!_bInit) MATH_THROW("Call init before use");
}

void CostFun::checkParamSize(const Vector& x) const
{
    // The Jacobian's column count is the stored number of parameters, and its row count the number
    // of equations. There is no separate field, so reshaping _mJacValue changes what counts as a
    // valid x.
    if (x.size() != _mJacValue.getNbCol()) MATH_THROW("Invalid parameter size");
}

void CostFun::initCostFun(const unsigned int& nbEquations, const unsigned int& nbVariables)
{
    if (nbEquations == 0) MATH_THROW("Number of equations should not be null");
    if (_bWritesEvery) {
        // Every value is written before it is read: the buffers are neither
        // cleared nor, at the same sizes, made again.
        if (_vFunValue.size() != nbEquations) _vFunValue = Vector(nbEquations, Vector::NO_INIT);
        if (_mJacValue.getNbRow() != nbEquations || _mJacValue.getNbCol() != nbVariables)
            _mJacValue = Matrix(nbEquations, nbVariables, Matrix::NO_INIT);
    } else {
        _vFunValue = Vector(nbEquations);
        _mJacValue = Matrix(nbEquations, nbVariables);
    }
    // Set last, so that a first call refused for zero equations leaves the object uninitialised.
    _bInit = true;
}

unsigned int CostFun::getNbEquations() const
{
    checkInit();
    return _mJacValue.getNbRow();
}

unsigned int CostFun::getNbVariables() const
{
    checkInit();
    return _mJacValue.getNbCol();
}

const Vector& CostFun::getFunValue(const Vector& x)
{
    checkInit();
    checkParamSize(x);
    // Cleared so that computeFunValue may skip residuals or accumulate into them without picking
    // up values from the previous point.
    if (!_bWritesEvery) _vFunValue.zeroed();
    // Must come before computeFunValue, which may call setSumOfSquares. A sum from an earlier
    // point is dropped, and one formed during this evaluation survives.
    _bSquaresKnown = false;
    computeFunValue(x);
    return _vFunValue;
}

const Matrix& CostFun::getJacValue(const Vector& x)
{
    checkInit();
    checkParamSize(x);
    if (_bAnaDer) {
        if (!_bWritesEvery) _mJacValue.zeroed();
        computeAnaJacValue(x);
    } else {
        computeNumJacValue(x);
    }
    return _mJacValue;
}

bool CostFun::getNormalEquations(const Vector& x, const double* f, double* A, int lda, double* g)
{
    checkInit();
    checkParamSize(x);
    // In numerical mode the derived class is not asked at all, since its normal equations would
    // come from the analytic Jacobian.
    return _bAnaDer && computeNormalEquations(x, f, A, lda, g);
}

bool CostFun::computeNormalEquations(const Vector&, const double*, double*, int, double*)
{
    return false;
}

void CostFun::computeNumJacValue(const Vector& x)
{
    Vector xp;
    xp.initVector(x);
    // f0 has to be a separate Vector, not a reference: each getFunValue below rewrites _vFunValue,
    // and a reference would make every difference zero.
    const Vector f0 = getFunValue(xp);  // shares until the buffer is rewritten
    const int m = _mJacValue.getRow();
    const int n = _mJacValue.getCol();
    for (int i = 0; i < n; ++i) {
        // The step scales with the parameter and is never negative: x = 4 gives 2^-24, x = -2
        // gives 2^-25.
        double h = std::fabs(xp[i]) * kSqrtEps;
        if (h == 0.0) h = kSqrtEps;
        xp[i] = xp[i] + h;
        const Vector& f1 = getFunValue(xp);
        xp[i] = xp[i] - h;
        // The step is h itself, not the rounded difference of the abscissae.
        double* jac = _mJacValue.data();
        // Parameter i fills column i, one element in each row of n values. After the last column
        // _vFunValue holds the residuals at a shifted point, not at x.
        for (int r = 0; r < m; ++r) jac[r * n + i] = (f1[r] - f0[r]) / h;
    }
}

void CostFun::computeAnaJacValue(const Vector&)
{
    MATH_THROW("Not yet implemented");
}

double CostFun::getRMS(const Vector& x)
{
    checkInit();
    return computeRMS(x);
}

double CostFun::getSEUW(const Vector& x)
{
    checkInit();
    return computeSEUW(x);
}

double CostFun::computeRMS(const Vector& x)
{
    const Vector& f = getFunValue(x);
    return std::sqrt(f.dot(f) / getNbEquations());
}

double CostFun::computeSEUW(const Vector& x)
{
    const unsigned int m = getNbEquations();
    const unsigned int n = getNbVariables();
    // Tested before the subtraction below because the counts are unsigned: m = 2 and n = 3 would
    // wrap to a huge divisor. With m = 4, n = 2 and f.f = 50 the result is 5.
    if (n >= m) return -1.0;
    const Vector& f = getFunValue(x);
    return std::sqrt(f.dot(f) / (m - n));
}

bool CostFun::equationsChanged()
{
    return false;
}

bool CostFun::reviseEquations(Vector&, bool)
{
    return false;
}
