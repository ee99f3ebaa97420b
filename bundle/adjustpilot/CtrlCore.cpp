/*
 * Keeps the state and the run order that the dense and sparse controllers share. beginSolve
 * accepts only Initialised and logs the input, runSolver times the solver, and endSolve moves to
 * Solved and logs the outcome. Statistics come from the solver or are recomputed from the cost
 * function's data set, behind a state check. The solver pointer is empty until the derived
 * controller creates it.
 */
#include "bundle/adjustpilot/CtrlCore.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CtrlReport.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/SparseBundleSolver.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "library/processing/math/LMMinPack.h"
#include "platform/timekeep/WinChrono.h"

namespace bctrl {

template <class Solver, class CostFun>
CtrlCore<Solver, CostFun>::CtrlCore(const char* file)
    : _pCostFun(std::make_unique<CostFun>()), _file(file)
{
}

// Defined here, where Solver and CostFun are complete types, because unique_ptr needs the full
// type to delete its object.
template <class Solver, class CostFun>
CtrlCore<Solver, CostFun>::~CtrlCore()
{
    _pCostFun.reset();
    _pSolver.reset();
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::fail(const char* message, int line) const
{
    throw AdjustPilotError(line, _file, message, &g_AdjustPilotLogger, 40000);
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::checkInitialised() const
{
    // Passes in Solved as well, so the counts stay readable after a run.
    if (_ctrlState == Uninitialised) fail("Init controler before use", __LINE__);
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::checkSolved() const
{
    // A new init takes the state back to Initialised, so the statistics are refused until the next
    // solve.
    if (_ctrlState != Solved) fail("Call solve before use", __LINE__);
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::beginSolve()
{
    // Stricter than checkInitialised: a controller that has already solved is refused too.
    if (_ctrlState != Initialised) fail("Init controler before use", __LINE__);
    logInfoBefore();
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::runSolver()
{
    WinChrono chrono;
    // Starts the interval and drops the result; the lap after the solver run gives the duration.
    // If solve throws, the state and the former duration stay.
    chrono.lap();
    _pSolver->solve();
    _dSolverTime = chrono.lap();
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::endSolve()
{
    // Set before logging, because logInfoAfter calls getters that throw in any other state. That
    // call is virtual, so a derived controller can add its own table.
    _ctrlState = Solved;
    logInfoAfter();
}

template <class Solver, class CostFun>
unsigned int CtrlCore<Solver, CostFun>::getNbVariables() const
{
    checkInitialised();
    return _pCostFun->getNbVariables();
}

template <class Solver, class CostFun>
unsigned int CtrlCore<Solver, CostFun>::getNbEquations() const
{
    checkInitialised();
    return _pCostFun->getNbEquations();
}

template <class Solver, class CostFun>
unsigned int CtrlCore<Solver, CostFun>::getNbIter() const
{
    checkSolved();
    return _pSolver->getNbIter();
}

template <class Solver, class CostFun>
double CtrlCore<Solver, CostFun>::getRms() const
{
    checkSolved();
    return _pSolver->getRMSAfter();
}

template <class Solver, class CostFun>
double CtrlCore<Solver, CostFun>::getSeuw() const
{
    checkSolved();
    return _pSolver->getSEUWAfter();
}

template <class Solver, class CostFun>
double CtrlCore<Solver, CostFun>::getSolverTime() const
{
    checkSolved();
    return _dSolverTime;
}

template <class Solver, class CostFun>
unsigned int CtrlCore<Solver, CostFun>::getNbOutliers() const
{
    checkSolved();
    return report::countOutliers(_pCostFun->getDataSet());
}

template <class Solver, class CostFun>
double CtrlCore<Solver, CostFun>::getObsPoint3DRmsU() const
{
    checkSolved();
    return report::obsPoint3DRms(_pCostFun->getDataSet(), 0);
}

template <class Solver, class CostFun>
double CtrlCore<Solver, CostFun>::getObsPoint3DRmsV() const
{
    checkSolved();
    return report::obsPoint3DRms(_pCostFun->getDataSet(), 1);
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::logInfoBefore() const
{
    report::logBefore(_pCostFun->getDataSet(), bundleType);
}

template <class Solver, class CostFun>
void CtrlCore<Solver, CostFun>::logInfoAfter() const
{
    // Both values are computed whether or not INFO is enabled, since logAfter makes that test.
    const double rmsU = getObsPoint3DRmsU();
    const double rmsV = getObsPoint3DRmsV();
    const double time = getSolverTime();
    report::logAfter(_pCostFun->getDataSet(), rmsU, rmsV, time);
}

// The member functions are defined in this source unit, so another solver and cost function pair
// needs its own line here or it will not link.
template class CtrlCore<LMMinPack, opt::CFBundle>;
template class CtrlCore<opt::SparseBundleSolver, opt::SparseCFBundle>;

}  // namespace bctrl
