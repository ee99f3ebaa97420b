#include "bundle/adjustpilot/BaseCtrl.h"

#include "bundle/adjustpilot/AdjustPilotError.h"
#include "bundle/adjustpilot/CtrlReport.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjuststore/VarColl.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"
#include "platform/timekeep/WinChrono.h"

namespace bctrl {

BaseCtrl::BaseCtrl()
    : _pLmSolver(std::make_unique<LMMinPack>()), _pCostFun(std::make_unique<opt::CFBundle>())
{
}

BaseCtrl::~BaseCtrl()
{
    _pCostFun.reset();
    _pLmSolver.reset();
}

void BaseCtrl::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
                    const bdl::ParamsColl& update)
{
    _pCostFun->init(vars, models, update);
    _pLmSolver->setCostFun(_pCostFun.get());
    _ctrlState = Initialised;
}

void BaseCtrl::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models)
{
    _pCostFun->init(vars, models);
    _pLmSolver->setCostFun(_pCostFun.get());
    _ctrlState = Initialised;
}

void BaseCtrl::checkInitialised() const
{
    if (_ctrlState == Uninitialised) BCTRL_THROW("Init controler before use");
}

void BaseCtrl::checkSolved() const
{
    if (_ctrlState != Solved) BCTRL_THROW("Call solve before use");
}

void BaseCtrl::solve()
{
    if (_ctrlState != Initialised) BCTRL_THROW("Init controler before use");
    logInfoBefore();

    const bdl::VarColl& vars = _pCostFun->getDataSet().getVarColl();
    Vector x(getNbVariables(), Vector::ZERO);
    bdl::getEstimParams(vars, x);
    _pLmSolver->setInitVecSol(x);

    WinChrono chrono;
    chrono.lap();
    _pLmSolver->solve();
    _dSolverTime = chrono.lap();

    const double s = _pLmSolver->getSEUWAfter();
    bdl::setEstimCov(vars, (s * s) * _pLmSolver->getCov());
    _ctrlState = Solved;
    logInfoAfter();
}

LMSolver& BaseCtrl::getLMSolver() const
{
    return *_pLmSolver;
}

opt::CFBundle& BaseCtrl::getCostFun() const
{
    return *_pCostFun;
}

unsigned int BaseCtrl::getNbVariables() const
{
    checkInitialised();
    return _pCostFun->getNbVariables();
}

unsigned int BaseCtrl::getNbEquations() const
{
    checkInitialised();
    return _pCostFun->getNbEquations();
}

unsigned int BaseCtrl::getNbIter() const
{
    checkSolved();
    return _pLmSolver->getNbIter();
}

double BaseCtrl::getRms() const
{
    checkSolved();
    return _pLmSolver->getRMSAfter();
}

double BaseCtrl::getSeuw() const
{
    checkSolved();
    return _pLmSolver->getSEUWAfter();
}

double BaseCtrl::getSolverTime() const
{
    checkSolved();
    return _dSolverTime;
}

unsigned int BaseCtrl::getNbOutliers() const
{
    checkSolved();
    return report::countOutliers(_pCostFun->getDataSet());
}

double BaseCtrl::getObsPoint3DRmsU() const
{
    checkSolved();
    return report::obsPoint3DRms(_pCostFun->getDataSet(), 0);
}

double BaseCtrl::getObsPoint3DRmsV() const
{
    checkSolved();
    return report::obsPoint3DRms(_pCostFun->getDataSet(), 1);
}

void BaseCtrl::getFrameTxColl(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                              bdl::ParamsColl& frames)
{
    report::collectFrameTx(models, sensorTxs, frames, __FILE__);
}

void BaseCtrl::logInfoBefore() const
{
    report::logBefore(_pCostFun->getDataSet(), bundleType);
}

void BaseCtrl::logInfoAfter() const
{
    const double rmsU = getObsPoint3DRmsU();
    const double rmsV = getObsPoint3DRmsV();
    const double time = getSolverTime();
    report::logAfter(_pCostFun->getDataSet(), rmsU, rmsV, time);
}

}  // namespace bctrl
