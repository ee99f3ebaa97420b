#include "library/processing/math/LMMinPack.h"

#include <cminpack-1/cminpack.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/MathError.h"

namespace {

// True once lmder has factorised the Jacobian: ipvt is then a 1-based
// permutation that covar may follow.
bool pivotsValid(int n, const int* ipvt)
{
    for (int j = 0; j < n; ++j)
        if (ipvt[j] < 1 || ipvt[j] > n) return false;
    return true;
}

// lmder driven as lmder1 drives it (ftol = xtol = tol, gtol = 0, internal
// scaling), then covar on the factor lmder leaves in fjac: the leading n x n
// block of fjac receives (J^T J)^-1 of the last Jacobian, with zero rows and
// columns for parameters whose |R(k,k)| <= tol |R(1,1)|.
void lmderCovar(cminpack_funcder_mn fcn, int m, int n, double* x, double* fvec, double* fjac,
                int ldfjac, double tol, double factor, int& info, int* ipvt, double* wa, int lwa,
                int& nfev, int maxfev, void* user)
{
    info = 0;
    if (n < 1 || m < n || ldfjac < m || tol < 0.0 || lwa < m + 5 * n) return;
    const double ftol = tol;
    const double xtol = tol;
    const double gtol = 0.0;
    const int mode = 1;
    const int nprint = 0;
    int njev = 0;
    info =
        lmder(fcn, user, m, n, x, fvec, fjac, ldfjac, ftol, xtol, gtol, maxfev, wa, mode, factor,
              nprint, &nfev, &njev, ipvt, wa + n, wa + 2 * n, wa + 3 * n, wa + 4 * n, wa + 5 * n);
    if (info == 8) info = 4;
    if (info != 0 && pivotsValid(n, ipvt)) covar(n, fjac, ldfjac, ipvt, tol, wa + n);
}

template <class T>
void sizeAndZero(T& v, unsigned int n)
{
    if (v.size() != n) v = T(n);
    v.zeroed();
}

}  // namespace

LMMinPack::LMMinPack() = default;

LMMinPack::~LMMinPack() = default;

void LMMinPack::setInitialStepBound(double factor)
{
    if (factor <= 0.0) MATH_THROW("Invalid initial step bound, must be > 0");
    _dFactor = factor;
    resetOptimFlag();
}

void LMMinPack::prepare(int m, int n)
{
    const int lwa = m + (m + 5) * n;
    sizeAndZero(_vWork, static_cast<unsigned int>(lwa));
    sizeAndZero(_vResiduals, static_cast<unsigned int>(m));
    if (_mJacobian.getRow() != n || _mJacobian.getCol() != m) _mJacobian = Matrix(n, m);
    _mJacobian.zeroed();
    sizeAndZero(_ipvt, static_cast<unsigned int>(n));
}

int LMMinPack::minimise(int m, int n, int maxfev, int& nfev)
{
    int info = 0;
    lmderCovar(&LMMinPack::anaCostFun, m, n, _vX.data(), _vResiduals.data(), _mJacobian.data(), m,
               _dTolerance, _dFactor, info, _ipvt.data(), _vWork.data(), m + (m + 5) * n, nfev,
               maxfev, this);
    if (_pendingError) {
        std::exception_ptr error = _pendingError;
        _pendingError = nullptr;
        _vSolution.initVector(_vX);
        std::rethrow_exception(error);
    }
    return info;
}

void LMMinPack::storeCovariance(int m, int n)
{
    const double* fjac = static_cast<const Matrix&>(_mJacobian).data();
    _mCovariance = Matrix(n, n, Matrix::NO_INIT);
    double* cov = _mCovariance.data();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) cov[i * n + j] = fjac[i + m * j];
}

bool LMMinPack::nullResiduals() const
{
    return _vResiduals == Vector(_vResiduals.size());
}

void LMMinPack::solveSystem()
{
    const int m = static_cast<int>(getNbEquations());
    const int n = static_cast<int>(getNbVariables());
    const int maxfev =
        _nbMaxIter > static_cast<unsigned int>(INT_MAX) ? INT_MAX : static_cast<int>(_nbMaxIter);
    prepare(m, n);

    // The minimiser updates its own copy of the iterate; every accepted point
    // is copied into the solution, so vectors shared with it are never written.
    _vX.initVector(_vSolution);
    _pendingError = nullptr;
    _nbFunEvals = 0;
    _nbMaxFunEvals = maxfev;

    // One run per set of equations: a run stops when a Jacobian changed
    // them, or ends and the cost function revises them at its end point; the
    // next run starts there with fresh residuals. The evaluation limit holds
    // over all runs.
    for (;;) {
        _bRestart = false;
        int nfev = 0;
        const int info = minimise(m, n, maxfev - _nbFunEvals, nfev);
        _vSolution.initVector(_vX);
        if (!_bContinue) break;
        if (_bRestart) continue;
        interpretOutputFlag(info, info == 4 && nullResiduals());
        // Every end but the limit and improper input is at a point from which
        // lmder can make no further progress over these equations.
        const bool resumable = info != 0 && info != 5 && _nbFunEvals < maxfev;
        Vector& x = _vRevised;
        x.initVector(_vX);
        if (!_pCostFun->reviseEquations(x, resumable) || !resumable) break;
        if (x.size() != static_cast<unsigned int>(n)) MATH_THROW("Invalid params vector size");
        _vX.initVector(x);
        _vSolution.initVector(_vX);
    }

    storeCovariance(m, n);

    if (!_bContinue) {
        _sEndReason = "User requests end of algorithm";
        _endFlag = EndUser;
    }
}

bool LMMinPack::afterJacobian(const double* x, int n, const double* f, int m, double squares)
{
    ++_nbIter;
    // The Jacobian is evaluated at the accepted point.
    _vSolution.initVector(x, n);
    if (f && _pCostFun->rmsOfResiduals() &&
        static_cast<unsigned int>(m) == _pCostFun->getNbEquations()) {
        // Summed in Vector::dot's order, without a copy.
        if (squares < 0.0) {
            squares = 0.0;
            for (int i = 0; i < m; ++i) squares += f[i] * f[i];
        }
        _dCurRMS = std::sqrt(squares / _pCostFun->getNbEquations());
    } else {
        _dCurRMS = _pCostFun->getRMS(_vSolution);
    }
    if (_logInfo) {
        LOG4CPLUS_INFO(g_MathLogger, "Iteration number " << _nbIter << " Rms : " << _dCurRMS);
    }
    if (_callBack != nullptr) _bContinue = _callBack(*this);

    // The residuals the minimiser holds belong to the equations before this
    // Jacobian: a new run starts here, while evaluations remain (the last
    // one goes on with them and ends at the limit).
    if (_pCostFun->equationsChanged() && _bContinue && _nbFunEvals < _nbMaxFunEvals) {
        _bRestart = true;
        return false;
    }
    return true;
}

int LMMinPack::anaCostFun(void* solver, int m, int n, const double* x, double* fvec, double* fjac,
                          int ldfjac, int iflag)
{
    auto* self = static_cast<LMMinPack*>(solver);
    if (!self->_bContinue || self->_pendingError) return -1;
    // C frames of MINPACK lie between here and solveSystem: errors are carried
    // across them and raised again once lmder has returned.
    try {
        const Vector X(x, n);
        if (iflag == 1) {
            const Vector& f = self->_pCostFun->getFunValue(X);
            std::copy(f.data(), f.data() + m, fvec);
            ++self->_nbFunEvals;
        } else if (iflag == 2) {
            const Matrix& J = self->_pCostFun->getJacValue(X);
            // Row-major m x n into column-major, one column at a time.
            const double* jac = J.data();
            for (int j = 0; j < n; ++j) {
                double* column = fjac + static_cast<std::ptrdiff_t>(ldfjac) * j;
                const double* from = jac + j;
                for (int i = 0; i < m; ++i) column[i] = from[static_cast<std::ptrdiff_t>(i) * n];
            }
            if (!self->afterJacobian(x, n)) return -1;
        }
    } catch (...) {
        self->_pendingError = std::current_exception();
        return -1;
    }
    return 0;
}

void LMMinPack::interpretOutputFlag(int info, bool nullResiduals)
{
    switch (info) {
        case 0:
            _sEndReason = "Improper input parameters";
            _endFlag = EndError;
            break;
        case 1:
            _sEndReason =
                "Algorithm estimates that the relative error in the sum of squares is at most tol";
            _endFlag = EndNormal;
            break;
        case 2:
            _sEndReason =
                "Algorithm estimates that the relative error between x and the solution is at "
                "most tol";
            _endFlag = EndNormal;
            break;
        case 3:
            _sEndReason =
                "Algorithm estimates that the relative error in the sum of squares and between x "
                "and the solution is at most tol";
            _endFlag = EndNormal;
            break;
        case 4:
            if (nullResiduals) {
                _sEndReason = "Null residuals on last iteration";
                _endFlag = EndNormal;
            } else {
                _sEndReason =
                    "Fvec is orthogonal to the columns of the jacobian to machine precision";
                _endFlag = EndError;
            }
            break;
        case 5:
            _sEndReason = "Number of calls to fcn has reached or exceeded max number of iterations";
            _endFlag = EndWarning;
            break;
        case 6:
            _sEndReason =
                "Tol is too small. no further reduction in the sum of squares is possible";
            _endFlag = EndWarning;
            break;
        case 7:
            _sEndReason =
                "Tol is too small. no further improvement in the approximate solution x is "
                "possible";
            _endFlag = EndWarning;
            break;
        default:
            _sEndReason = "Algorithm ended for an unknown reason";
            _endFlag = EndError;
            break;
    }
}
