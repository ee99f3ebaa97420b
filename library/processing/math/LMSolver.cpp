/*
 * Runs a least-squares solve from start to finish around the solveSystem step that subclasses
 * supply. The calls go in the order setCostFun, setInitVecSol, solve, then the result getters;
 * _optimFlag records how far this has gone and calls out of order throw. solve measures the fit
 * before and after the minimisation and derives the rank from the covariance that solveSystem
 * leaves behind.
 */
#include "library/processing/math/LMSolver.h"

#include <cxxabi.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/MathError.h"

namespace {

constexpr double kLmSolverEps = 2.220446049250313e-16;  // 2^-52

const char* endFlagText(LMSolver::EndFlag flag)
{
    switch (flag) {
        case LMSolver::EndNormal:
            return "Normal End";
        case LMSolver::EndWarning:
            return "Warning";
        case LMSolver::EndError:
            return "Error";
        case LMSolver::EndUser:
            return "User end";
    }
    return "Error";
}

std::string className(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates the name with malloc, so free is its deleter. If demangling fails
    // the raw type name is returned.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

}  // namespace

LMSolver::LMSolver() = default;

LMSolver::~LMSolver() = default;

void LMSolver::setCostFun(CostFun* costFun)
{
    // The default limit follows each new cost function, for example 600 for 5 variables, until
    // setNbMaxIter fixes one. Null throws here only when that default is needed; otherwise it is
    // stored and setInitVecSol refuses it.
    if (!_bMaxIterSet) {
        if (costFun == nullptr) MATH_THROW("Set costFun before use");
        _nbMaxIter = 100 * (costFun->getNbVariables() + 1);
    }
    _pCostFun = costFun;
    // A new start vector is required, as the old one may have the wrong size for this cost
    // function.
    _optimFlag = OptimNotReady;
}

void LMSolver::setInitVecSol(const Vector& x)
{
    if (_pCostFun == nullptr) MATH_THROW("Set costFun before use");
    const unsigned int n = _pCostFun->getNbVariables();
    if (x.size() != n) MATH_THROW("Invalid params vector size");
    // Copied into the solver's own storage when it has the size: no
    // allocation from one problem of a size to the next.
    _vSolution.initVector(x);
    if (_mCovariance.getRow() == static_cast<int>(n) && _mCovariance.getCol() == static_cast<int>(n))
        _mCovariance.setIdentity();
    else
        _mCovariance = Matrix(n, n, Matrix::IDENTITY);
    _optimFlag = OptimReady;
}

void LMSolver::setNbMaxIter(const unsigned int& nbMaxIter)
{
    _nbMaxIter = nbMaxIter;
    // From now on setCostFun leaves the limit alone.
    _bMaxIterSet = true;
    resetOptimFlag();
}

const unsigned int& LMSolver::getNbMaxIter() const
{
    // With neither a cost function nor an explicit limit, _nbMaxIter is still its initial 0 and
    // means nothing.
    if (_pCostFun == nullptr && !_bMaxIterSet) MATH_THROW("Set costFun before use");
    return _nbMaxIter;
}

void LMSolver::setTolerance(double tolerance)
{
    if (tolerance < 0.0) MATH_THROW("Invalid tolerance value, should be >=0");
    _dTolerance = tolerance;
    resetOptimFlag();
}

void LMSolver::resetOptimFlag()
{
    // Only a finished run goes back to ready. OptimNotReady stays as it is, so changing a setting
    // cannot replace the call to setInitVecSol. The results become unreadable until the next
    // solve.
    if (_optimFlag == OptimDone) _optimFlag = OptimReady;
}

unsigned int LMSolver::getNbVariables() const
{
    if (_pCostFun == nullptr) MATH_THROW("Set costFun before use");
    return _pCostFun->getNbVariables();
}

unsigned int LMSolver::getNbEquations() const
{
    if (_pCostFun == nullptr) MATH_THROW("Set costFun before use");
    return _pCostFun->getNbEquations();
}

void LMSolver::rmsAndSeuw(double& rms, double& seuw)
{
    // A cost function whose RMS is not the plain one of its residuals computes both values itself.
    if (!_pCostFun->rmsOfResiduals()) {
        rms = _pCostFun->getRMS(_vSolution);
        seuw = _pCostFun->getSEUW(_vSolution);
        return;
    }
    // One evaluation for both, as getRMS and getSEUW compute them.
    const Vector& f = _pCostFun->getFunValue(_vSolution);
    const unsigned int m = _pCostFun->getNbEquations();
    const unsigned int n = _pCostFun->getNbVariables();
    double squares;
    if (!_pCostFun->lastSumOfSquares(squares)) squares = f.dot(f);
    // With squares = 72, m = 8 and n = 6, the RMS is sqrt(72 / 8) = 3 and the SEUW is sqrt(72 / 2)
    // = 6.
    rms = std::sqrt(squares / m);
    // -1 marks a problem without redundancy, which solve accepts when m == n. The test also keeps
    // the unsigned m - n from being zero or wrapping round.
    seuw = n >= m ? -1.0 : std::sqrt(squares / (m - n));
}

void LMSolver::solve()
{
    // A second solve in a row throws too, unless a setting or the start vector was set in between.
    if (_optimFlag != OptimReady) MATH_THROW("Set costFun and initVecSol before use");
    if (getNbEquations() < getNbVariables())
        MATH_THROW("Invalid optimisation probleme structure, nbVariables should be >= nbEquations");

    _logInfo = g_MathLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL);
    if (_logInfo) {
        LOG4CPLUS_INFO(g_MathLogger, "Starting optimisation process... ");
    }
    // Opens getCurVec, getCurRMS and getCallBackArg to the callback. An exception from the cost
    // function leaves this state in place, and setInitVecSol makes the solver ready again.
    _optimFlag = OptimRunning;
    _bContinue = true;
    // Pessimistic defaults that solveSystem has to replace.
    _endFlag = EndError;
    _sEndReason = "Unknown end reason";
    _dCurRMS = -1.0;
    _nbIter = 0;

    rmsAndSeuw(_dRMSBefore, _dSEUWBefore);

    solveSystem();

    // Evaluated last, so the cost function's buffers hold the solution's residuals.
    rmsAndSeuw(_dRMSAfter, _dSEUWAfter);

    jacStats();
    _optimFlag = OptimDone;

    if (_logInfo) {
        LOG4CPLUS_INFO(g_MathLogger, "End of optimisation process reached" << std::endl);
    }
    logInfo();
}

// Counts the variances above 2^-52 of the largest one. A diagonal of (4, 1, 0) gives rank 2, and a
// zero matrix gives 0 without dividing by its zero maximum. It must follow solveSystem, which
// fills the covariance.
void LMSolver::jacStats()
{
    const int n = _mCovariance.getRow();
    const Matrix& cov = _mCovariance;
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (cov.at(i, i) > cov.at(best, best)) best = i;
    _nJacRank = 0;
    if (n > 0 && cov.at(best, best) != 0.0) {
        const double largest = cov.at(best, best);
        for (int i = 0; i < n; ++i)
            if (cov.at(i, i) / largest > kLmSolverEps) ++_nJacRank;
    }
    _dJacCond = -1.0;
}

void LMSolver::logInfo() const
{
    if (!_logInfo) return;
    // The text is built only when solve found INFO enabled. typeid(*this) names the concrete
    // solver, since the class is polymorphic.
    std::ostringstream text;
    text << "Minimisation results " << std::endl
         << "--------------------------- " << std::endl
         << "Optimisation algorithm : \t\t" << className(typeid(*this)) << std::endl
         << "Number of variables : \t\t\t" << _pCostFun->getNbVariables() << std::endl
         << "Number of equations : \t\t\t" << _pCostFun->getNbEquations() << std::endl
         << "Number of iteration (/ max) : \t\t" << _nbIter << " (/ " << _nbMaxIter << ")"
         << std::endl
         << "(RMS;SEUW) initial : \t\t\t(" << _dRMSBefore << ";" << _dSEUWBefore << ")" << std::endl
         << "(RMS;SEUW) final : \t\t\t(" << _dRMSAfter << ";" << _dSEUWAfter << ")" << std::endl
         << "Jacobian rank at convergence : \t\t" << _nJacRank << " (/"
         << _pCostFun->getNbVariables() << ")" << std::endl
         << "Cause of termination : \t\t\t" << _sEndReason << std::endl
         << "Output flag : \t\t\t\t" << endFlagText(_endFlag);
    // forcedLog skips the level check, which solve has already made for this run.
    g_MathLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str(), __FILE__, __LINE__);
}

void LMSolver::checkDone() const
{
    // Also refuses during a run, so a callback cannot read results that are not final.
    if (_optimFlag != OptimDone) MATH_THROW("Call solve before use");
}

const Vector& LMSolver::getVecSol() const
{
    checkDone();
    // A reference to the solver's own vector: copy it to keep it beyond the next setInitVecSol or
    // solve.
    return _vSolution;
}

const Matrix& LMSolver::getCov() const
{
    checkDone();
    return _mCovariance;
}

double LMSolver::getRMSBefore() const
{
    checkDone();
    return _dRMSBefore;
}

double LMSolver::getSEUWBefore() const
{
    checkDone();
    return _dSEUWBefore;
}

double LMSolver::getRMSAfter() const
{
    checkDone();
    return _dRMSAfter;
}

double LMSolver::getSEUWAfter() const
{
    checkDone();
    return _dSEUWAfter;
}

double LMSolver::getJacCond() const
{
    checkDone();
    return _dJacCond;
}

unsigned int LMSolver::getJacRank() const
{
    checkDone();
    return _nJacRank;
}

LMSolver::EndFlag LMSolver::getEndFlag() const
{
    checkDone();
    return _endFlag;
}

std::string LMSolver::getEndReason() const
{
    checkDone();
    return _sEndReason;
}

const unsigned int& LMSolver::getNbIter() const
{
    // Unlike the other results, the count may be read from the callback while the run is in
    // progress.
    if (_optimFlag != OptimRunning && _optimFlag != OptimDone) MATH_THROW("Call solve before use");
    return _nbIter;
}

const Vector& LMSolver::getCurVec() const
{
    if (_optimFlag != OptimRunning)
        MATH_THROW("This method should only be called during optimisation process");
    return _vSolution;
}

double LMSolver::getCurRMS() const
{
    if (_optimFlag != OptimRunning)
        MATH_THROW("This method should only be called during optimisation process");
    // solve resets this to -1, so a negative value means that no RMS has been recorded yet in this
    // run.
    return _dCurRMS;
}

void* LMSolver::getCallBackArg() const
{
    if (_optimFlag != OptimRunning)
        MATH_THROW("Can't acces CallBackArg outside of callback function");
    return _pCallBackArg;
}
