/*
 * Drives a sparse bundle adjustment: init ties a new solver to the cost function, solve runs it
 * between the begin and end steps shared through CtrlCore, and approximateCov can replace the
 * covariances with block-wise ones. The solver and the cost function can be reached only after
 * init. Each successful init replaces the solver, so a reference from getSolver must then be
 * fetched again and its settings made anew.
 */
#include "bundle/adjustpilot/SparseBaseCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CtrlReport.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjustsolve/SparseBundleSolver.h"
#include "bundle/adjustsolve/SparseCFBundle.h"
#include "bundle/adjustsolve/SparseDiagBloc.h"
#include "bundle/adjustsolve/SparseJacobian.h"
#include "bundle/adjuststore/VariableSet.h"
#include "library/processing/math/Matrix.h"

namespace bctrl {

SparseBaseCtrl::SparseBaseCtrl() : CtrlCore(__FILE__) {}

SparseBaseCtrl::~SparseBaseCtrl() = default;

template <class InitCostFun>
void SparseBaseCtrl::initWith(SolverType type, const InitCostFun& initCostFun)
{
    if (type != SparseBundle) BCTRL_THROW("Invalid solver type");
    auto solver = std::make_unique<opt::SparseBundleSolver>();
    // The new solver stays local until this call has returned, so an exception here leaves the
    // previous solver and the controller state in place.
    initCostFun();
    solver->setCostFun(_pCostFun.get());
    _pSolver = std::move(solver);
    _ctrlState = Initialised;
}

void SparseBaseCtrl::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
                          const bdl::ParamsColl& update, SolverType type)
{
    initWith(type, [&] { _pCostFun->init(vars, models, update); });
}

void SparseBaseCtrl::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
                          SolverType type)
{
    initWith(type, [&] { _pCostFun->init(vars, models); });
}

void SparseBaseCtrl::solve()
{
    beginSolve();
    runSolver();
    endSolve();
}

opt::BaseBundleSolver& SparseBaseCtrl::getSolver() const
{
    checkInitialised();
    return *_pSolver;
}

opt::SparseCFBundle& SparseBaseCtrl::getCostFun() const
{
    checkInitialised();
    return *_pCostFun;
}

void SparseBaseCtrl::approximateCov()
{
    const double seuw = getSeuw();
    const opt::DataSet& dataSet = _pCostFun->getDataSet();
    // The qualifier is needed: inside the class, the member of the same name hides the free
    // function.
    bctrl::approximateCov(dataSet.getVarColl(), dataSet.getMdlColl(), seuw);
}

void SparseBaseCtrl::getFrameTxColl(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                                    bdl::ParamsColl& frames)
{
    report::collectFrameTx(models, sensorTxs, frames, __FILE__);
}

void approximateCov(const bdl::VarColl& vars, const bdl::MdlColl& models, double seuw)
{
    opt::SparseJacobian jac;
    opt::computeJacobian(vars, models, jac);
    opt::SparseDiagBloc jtj;
    jac.computeJtJDiag(jtj);
    // A pseudo-inverse by SVD still gives a result for a block without full rank, where a plain
    // inverse does not exist.
    const opt::SparseDiagBloc inv = jtj.svdInverse();
    bdl::VarColl sets;
    jac.getVarColl(sets);
    unsigned int k = 0;
    // Blocks are matched to sets by position alone, so this loop must keep the order in which the
    // Jacobian lists its sets. With a seuw of 2, each inverse block is multiplied by 4.
    for (bdl::VariableSet* set : sets) set->setEstimCov((seuw * seuw) * inv.getBloc(k++));
}

}  // namespace bctrl
