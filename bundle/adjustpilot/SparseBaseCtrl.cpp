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
#include "platform/timekeep/WinChrono.h"

namespace bctrl {

SparseBaseCtrl::SparseBaseCtrl() : _pCostFun(std::make_unique<opt::SparseCFBundle>()) {}

SparseBaseCtrl::~SparseBaseCtrl()
{
    _pCostFun.reset();
    _pSolver.reset();
}

template <class InitCostFun>
void SparseBaseCtrl::initWith(SolverType type, const InitCostFun& initCostFun)
{
    if (type != SparseBundle) BCTRL_THROW("Invalid solver type");
    auto solver = std::make_unique<opt::SparseBundleSolver>();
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

void SparseBaseCtrl::checkInitialised() const
{
    if (_ctrlState == Uninitialised) BCTRL_THROW("Init controler before use");
}

void SparseBaseCtrl::checkSolved() const
{
    if (_ctrlState != Solved) BCTRL_THROW("Call solve before use");
}

void SparseBaseCtrl::solve()
{
    if (_ctrlState != Initialised) BCTRL_THROW("Init controler before use");
    logInfoBefore();
    WinChrono chrono;
    chrono.lap();
    _pSolver->solve();
    _dSolverTime = chrono.lap();
    _ctrlState = Solved;
    logInfoAfter();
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

unsigned int SparseBaseCtrl::getNbVariables() const
{
    checkInitialised();
    return _pCostFun->getNbVariables();
}

unsigned int SparseBaseCtrl::getNbEquations() const
{
    checkInitialised();
    return _pCostFun->getNbEquations();
}

unsigned int SparseBaseCtrl::getNbIter() const
{
    checkSolved();
    return _pSolver->getNbIter();
}

double SparseBaseCtrl::getRms() const
{
    checkSolved();
    return _pSolver->getRMSAfter();
}

double SparseBaseCtrl::getSeuw() const
{
    checkSolved();
    return _pSolver->getSEUWAfter();
}

double SparseBaseCtrl::getSolverTime() const
{
    checkSolved();
    return _dSolverTime;
}

unsigned int SparseBaseCtrl::getNbOutliers() const
{
    checkSolved();
    return report::countOutliers(_pCostFun->getDataSet());
}

double SparseBaseCtrl::getObsPoint3DRmsU() const
{
    checkSolved();
    return report::obsPoint3DRms(_pCostFun->getDataSet(), 0);
}

double SparseBaseCtrl::getObsPoint3DRmsV() const
{
    checkSolved();
    return report::obsPoint3DRms(_pCostFun->getDataSet(), 1);
}

void SparseBaseCtrl::approximateCov()
{
    const double seuw = getSeuw();
    const opt::DataSet& dataSet = _pCostFun->getDataSet();
    bctrl::approximateCov(dataSet.getVarColl(), dataSet.getMdlColl(), seuw);
}

void SparseBaseCtrl::getFrameTxColl(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                                    bdl::ParamsColl& frames)
{
    report::collectFrameTx(models, sensorTxs, frames, __FILE__);
}

void SparseBaseCtrl::logInfoBefore() const
{
    report::logBefore(_pCostFun->getDataSet(), bundleType);
}

void SparseBaseCtrl::logInfoAfter() const
{
    const double rmsU = getObsPoint3DRmsU();
    const double rmsV = getObsPoint3DRmsV();
    const double time = getSolverTime();
    report::logAfter(_pCostFun->getDataSet(), rmsU, rmsV, time);
}

void approximateCov(const bdl::VarColl& vars, const bdl::MdlColl& models, double seuw)
{
    opt::SparseJacobian jac;
    opt::computeJacobian(vars, models, jac);
    opt::SparseDiagBloc jtj;
    jac.computeJtJDiag(jtj);
    const opt::SparseDiagBloc inv = jtj.svdInverse();
    bdl::VarColl sets;
    jac.getVarColl(sets);
    unsigned int k = 0;
    for (bdl::VariableSet* set : sets) set->setEstimCov((seuw * seuw) * inv.getBloc(k++));
}

}  // namespace bctrl
