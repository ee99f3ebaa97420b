/*
 * Runs an iterative least-squares adjustment on a cost function and keeps its statistics,
 * iteration count and reason for ending. solve() measures the start, lets solveSystem() iterate,
 * repeats it while the data filter brings observations back, then computes the final figures and
 * covariances. The step itself comes from computeIteration(). A state flag governs access: a cost
 * function must be set first, most results can be read only after a completed solve, and new data
 * or limits make them unreadable again.
 */
#include "bundle/adjustsolve/BaseBundleSolver.h"

#include <cxxabi.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <typeinfo>
#include <vector>

#include "bundle/adjustsolve/DataFilter.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/OptimError.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseJacobian.h"
#include "bundle/adjustsolve/SparseResiduals.h"
#include "bundle/adjuststore/Model.h"
#include "bundle/adjuststore/VarColl.h"
#include "bundle/adjuststore/VariableSet.h"
#include "library/processing/math/Vector.h"

namespace opt {

namespace {

const char* endFlagText(BaseBundleSolver::EndFlag flag)
{
    switch (flag) {
        case BaseBundleSolver::NORMAL_END:
            return "Normal End";
        case BaseBundleSolver::WARNING_END:
            return "Warning";
        case BaseBundleSolver::ERROR_END:
            return "Error";
        case BaseBundleSolver::USER_END:
            return "User end";
    }
    // Reached by a value that matches none of the cases.
    return "";
}

std::string demangled(const std::type_info& type)
{
    int status = 0;
    // The returned buffer is allocated with malloc, hence the free() below after the text is
    // copied. On failure the raw type name is used, and free() accepts the null pointer.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = (status == 0 && name) ? name : type.name();
    std::free(name);
    return text;
}

}  // namespace

BaseBundleSolver::BaseBundleSolver()
    : _pResiduals(std::make_unique<SparseResiduals>()),
      _pJacobian(std::make_unique<SparseJacobian>()),
      _pDataFilter(std::make_unique<DataFilter>())
{
}

// Defined here, where the included headers make the types held by the unique_ptr members complete.
BaseBundleSolver::~BaseBundleSolver() = default;

// Keeps a plain pointer and does not take ownership, so the cost function and its data set must
// outlive their use by the solver.
void BaseBundleSolver::setCostFun(SparseCFBundle* costFun)
{
    if (!costFun) OPT_THROW("Set costFun before use");
    const DataSet& dataSet = costFun->getDataSet();
    _pCostFun = costFun;
    _pDataFilter->setDataSet(&dataSet);
    // A limit set by the caller survives a change of cost function; otherwise it follows the
    // problem size, for example 100 * (51 + 1) = 5200 for 51 variables.
    if (!_bMaxIterSet) _nbMaxIter = 100 * (_pCostFun->getNbVariables() + 1);
    initSolverData();
    _optimFlag = NOT_SOLVED;
}

// Zero is accepted: the first end check then stops the run before any iteration.
void BaseBundleSolver::setNbMaxIter(const unsigned int& nbMaxIter)
{
    _nbMaxIter = nbMaxIter;
    _bMaxIterSet = true;
    _optimFlag = NOT_SOLVED;
}

const unsigned int& BaseBundleSolver::getNbMaxIter() const
{
    // Without a cost function or an explicit limit there is no meaningful value to return yet.
    if (!_pCostFun && !_bMaxIterSet) OPT_THROW("Set costFun before use");
    return _nbMaxIter;
}

void BaseBundleSolver::setTolerance(double tolerance)
{
    if (tolerance < 0.0) OPT_THROW("Invalid tolerance value, should be >=0");
    _optimFlag = NOT_SOLVED;
    _dTolerance = tolerance;
}

void BaseBundleSolver::setCallBackFcn(CallBackFcn callBack)
{
    // The state is SOLVING from the start of solve() to its end, which includes the time spent in
    // the callback.
    if (_optimFlag == SOLVING) OPT_THROW("Can't set CallBackFcn inside of callback function");
    _callBack = callBack;
}

void BaseBundleSolver::setCallBackArg(void* arg)
{
    if (_optimFlag == SOLVING) OPT_THROW("Can't set CallBackArg inside of callback function");
    _pCallBackArg = arg;
}

void* BaseBundleSolver::getCallBackArg() const
{
    // The reverse of the setter's check: the argument can be read only while a solve is running.
    if (_optimFlag != SOLVING) OPT_THROW("Can't acces CallBackArg outside of callback function");
    return _pCallBackArg;
}

void BaseBundleSolver::setRankDeficiencyPolicy(RankDeficiencyPolicy policy)
{
    if (_optimFlag == SOLVING)
        OPT_THROW("Can't set rankDeficiencyPolicy inside of callback function");
    // The range test relies on AUTO_RANK and RANK_DEFECT_7 being the lowest and highest
    // enumerators. Unlike a new tolerance, a new policy leaves earlier results readable.
    if (policy < AUTO_RANK || policy > RANK_DEFECT_7)
        OPT_THROW("Invalid rank deficiency policy flag value");
    _rankPolicy = policy;
}

void BaseBundleSolver::checkCostFun() const
{
    if (!_pCostFun) OPT_THROW("Set costFun before use");
}

void BaseBundleSolver::checkSolved() const
{
    if (_optimFlag != SOLVED) OPT_THROW("Call solve before use");
}

unsigned int BaseBundleSolver::getNbVariables() const
{
    checkCostFun();
    return _pCostFun->getNbVariables();
}

unsigned int BaseBundleSolver::getNbEquations() const
{
    checkCostFun();
    return _pCostFun->getNbEquations();
}

unsigned int BaseBundleSolver::getNbIter() const
{
    // Also allowed during a solve, so the callback can follow progress; the other result getters
    // throw there.
    if (_optimFlag != SOLVING && _optimFlag != SOLVED) OPT_THROW("Call solve before use");
    return _nbIter;
}

unsigned int BaseBundleSolver::getJacRank() const
{
    checkSolved();
    return _nJacRank;
}

double BaseBundleSolver::getRMSBefore() const
{
    checkSolved();
    return _dRMSBefore;
}

double BaseBundleSolver::getSEUWBefore() const
{
    checkSolved();
    return _dSEUWBefore;
}

double BaseBundleSolver::getRMSAfter() const
{
    checkSolved();
    return _dRMSAfter;
}

double BaseBundleSolver::getSEUWAfter() const
{
    checkSolved();
    return _dSEUWAfter;
}

BaseBundleSolver::EndFlag BaseBundleSolver::getEndFlag() const
{
    checkSolved();
    return _endFlag;
}

const std::string& BaseBundleSolver::getEndReason() const
{
    checkSolved();
    return _sEndReason;
}

void BaseBundleSolver::solve()
{
    checkCostFun();
    LOG4CPLUS_INFO(g_AdjustSolveLogger, "Starting optimisation process... ");
    _optimFlag = SOLVING;
    // Pessimistic defaults, replaced as soon as an end condition or a failed iteration sets the
    // real reason.
    _endFlag = ERROR_END;
    _sEndReason = "Unknown end reason";
    // Reset here and not in solveSystem(), so that one iteration limit covers all the repeated
    // solves together.
    _nbIter = 0;
    try {
        // Brings the update collection up to date first, so that the initial figures are measured
        // at the current parameter values.
        bdl::updateParams(_pCostFun->getDataSet().getUpdateVarColl());
        _pCostFun->getRMSAndSEUW(_dRMSBefore, _dSEUWBefore);
        solveSystem();
        // What the filter withdrew with a set lost to outliers is tested again
        // at the solution; the solve goes on over what comes back.
        while (_pDataFilter->retestWithdrawn(_endFlag != USER_END && _nbIter < _nbMaxIter) > 0)
            solveSystem();
        _pCostFun->getRMSAndSEUW(_dRMSAfter, _dSEUWAfter);
        // The Jacobian left by solveSystem() dates from before the last step; it is computed again
        // so that rank and covariances belong to the final values.
        _pCostFun->computeJacobian(*_pJacobian);
        _nJacRank = updateCov(*_pJacobian);
    } catch (...) {
        // No result of this run is readable, and none of an earlier one.
        _optimFlag = NOT_SOLVED;
        throw;
    }
    // Runs that ended with a warning, on an error row or by the user also count as solved, so
    // callers have to look at getEndFlag() to tell them apart.
    _optimFlag = SOLVED;
    LOG4CPLUS_INFO(g_AdjustSolveLogger, "End of optimisation process reached" << std::endl);
    logInfo();
}

// Each turn tests the end conditions, filters the data, computes the Jacobian, takes a step and
// refreshes the residuals. The end test comes first, so a start that already fits ends with no
// step taken.
void BaseBundleSolver::solveSystem()
{
    const DataSet& dataSet = _pCostFun->getDataSet();
    startRun();
    // The Jacobian is first needed after the filter has run.
    _pCostFun->computeResiduals(*_pResiduals);
    // DBL_MAX stands for "no iteration yet": checkEndConditions() recognises it in oldNorm, and in
    // the step and gradient norms it keeps their tests from matching on the first turn.
    double oldNorm = DBL_MAX;
    double newNorm = _pResiduals->getLength();
    double stepNorm = DBL_MAX;
    double gradNorm = DBL_MAX;

    for (;;) {
        LOG4CPLUS_INFO(g_AdjustSolveLogger,
                       "Iteration number " << _nbIter << " Rms : " << _pCostFun->getRMS());

        // |x| over the estimated values of the estimable sets, in their
        // order, read where they are.
        double squares = 0.0;
        for (const bdl::VariableSet* set : dataSet.getVarColl()) {
            if (!set->getBoolEstimable()) continue;
            const Vector& p = set->getEstimParams();
            const double* v = p.data();
            for (unsigned int i = 0, n = p.size(); i < n; ++i) squares += v[i] * v[i];
        }
        const double paramNorm = std::sqrt(squares);

        if (checkEndConditions(oldNorm, newNorm, paramNorm, stepNorm, gradNorm)) break;

        // Unchanged selection flags leave the residuals as they are; the filter
        // and the Jacobian ask for the same blocks at the same values.
        {
            // The reuse must end with this block, because computeIteration() moves the parameters
            // and blocks kept from the old values would no longer fit.
            const DataSet::BlockReuse reuse(dataSet);
            if (_pDataFilter->filterAllData()) _pCostFun->computeResiduals(*_pResiduals);
            _pCostFun->computeJacobian(*_pJacobian);
        }

        const bool ok = computeIteration(*_pResiduals, *_pJacobian, stepNorm, gradNorm);

        // Taken again after filtering instead of carrying newNorm over, so that both norms refer
        // to the same selection of observations. It must be read before the residuals are
        // overwritten below.
        oldNorm = _pResiduals->getLength();
        if (!takeIterationResiduals(*_pResiduals)) _pCostFun->computeResiduals(*_pResiduals);
        newNorm = _pResiduals->getLength();
        ++_nbIter;
        // A failed step is not thrown: it counts as an iteration, the residuals are already
        // refreshed, and solve() goes on to the final statistics.
        if (!ok) {
            _sEndReason = "An iteration failed during optimisation process";
            _endFlag = WARNING_END;
            break;
        }
    }
}

// Default for solvers with no residuals to hand over: returning false makes solveSystem() compute
// them. Returning true promises that the argument holds the residuals at the new parameter values.
bool BaseBundleSolver::takeIterationResiduals(SparseResiduals&)
{
    return false;
}

bool BaseBundleSolver::checkEndConditions(double oldNorm, double newNorm, double paramNorm,
                                          double stepNorm, double gradNorm)
{
    const double eps = DBL_EPSILON;
    const double tol = _dTolerance;
    // Relative change of the sum of squares, the norms being its roots: from 2 to 1.9 it is (4 -
    // 3.61) / 4 = 0.0975. The absolute value treats growth and reduction alike. Before the first
    // iteration it is set to 1.
    const double d = (oldNorm == DBL_MAX)
                         ? 1.0
                         : std::fabs((oldNorm * oldNorm - newNorm * newNorm) / (oldNorm * oldNorm));
    struct Row {
        bool match;
        const char* reason;
        EndFlag flag;
    };
    // The first matching row wins, so the order matters. The combined test stands before its two
    // single parts, or it would never be reported. The "Tol is too small" rows can be reached only
    // with a tolerance below machine epsilon, since otherwise the rows above match first.
    const Row rows[] = {
        {newNorm <= eps, "Null residuals on last iteration", NORMAL_END},
        {d <= tol && stepNorm <= tol * paramNorm,
         "Algorithm estimates that the relative error in the sum of squares and between x and the "
         "solution is at most tol",
         NORMAL_END},
        {d <= tol,
         "Algorithm estimates that the relative error in the sum of squares is at most tol",
         NORMAL_END},
        {stepNorm <= tol * paramNorm,
         "Algorithm estimates that the relative error between x and the solution is at most tol",
         NORMAL_END},
        {_nbIter >= _nbMaxIter,
         "Number of calls to fcn has reached or exceeded max number of iterations", WARNING_END},
        {d <= eps, "Tol is too small. no further reduction in the sum of squares is possible",
         WARNING_END},
        {stepNorm <= eps * paramNorm,
         "Tol is too small. no further improvement in the approximate solution x is possible",
         WARNING_END},
        {gradNorm <= eps, "Fvec is orthogonal to the columns of the jacobian to machine precision",
         ERROR_END},
    };
    for (const Row& row : rows)
        if (row.match) {
            _sEndReason = row.reason;
            _endFlag = row.flag;
            return true;
        }
    // Asked only when no row matched, which includes the check before the first iteration;
    // returning false stops the run.
    if (_callBack && !_callBack(*this)) {
        _sEndReason = "User requests end of algorithm";
        _endFlag = USER_END;
        return true;
    }
    return false;
}

void BaseBundleSolver::logInfo() const
{
    // Leaves early so that the text is not built for nothing; having tested the level here, the
    // code can use forcedLog() below.
    if (!g_AdjustSolveLogger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    std::ostringstream text;
    // typeid(*this) names the concrete solver class, not this base.
    text << "Minimisation results \n"
         << "--------------------------- \n"
         << "Optimisation algorithm : \t\t" << demangled(typeid(*this)) << "\n"
         << "Number of variables : \t\t\t" << getNbVariables() << "\n"
         << "Number of equations : \t\t\t" << getNbEquations() << "\n"
         << "Number of iteration (/ max) : \t\t" << _nbIter << " (/ " << _nbMaxIter << ")\n"
         << "(RMS;SEUW) initial : \t\t\t(" << _dRMSBefore << ";" << _dSEUWBefore << ")\n"
         << "(RMS;SEUW) final : \t\t\t(" << _dRMSAfter << ";" << _dSEUWAfter << ")\n"
         << "Jacobian rank at convergence : \t\t" << _nJacRank << " (/" << getNbVariables() << ")\n"
         << "Cause of termination : \t\t\t" << _sEndReason << "\n"
         << "Output flag : \t\t\t\t" << endFlagText(_endFlag) << "\n";
    g_AdjustSolveLogger.forcedLog(log4cplus::INFO_LOG_LEVEL, text.str(), __FILE__, __LINE__);
}

}  // namespace opt
