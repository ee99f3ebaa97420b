/*
 * Runs the dense Levenberg-Marquardt path of a controller. init hands the lists to the cost
 * function and links it to the solver; solve then starts from the current parameter values, runs
 * the solver and stores the covariances. The controller owns both objects, and the solver is given
 * only a raw pointer to the cost function.
 */
#include "bundle/adjustpilot/BaseCtrl.h"

#include "bundle/adjustpilot/CtrlReport.h"
#include "bundle/adjustsolve/CFBundle.h"
#include "bundle/adjustsolve/DataSet.h"
#include "bundle/adjuststore/VarColl.h"
#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace bctrl {

BaseCtrl::BaseCtrl() : CtrlCore(__FILE__)
{
    _pSolver = std::make_unique<LMMinPack>();
}

BaseCtrl::~BaseCtrl() = default;

void BaseCtrl::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
                    const bdl::ParamsColl& update)
{
    _pCostFun->init(vars, models, update);
    _pSolver->setCostFun(_pCostFun.get());
    _ctrlState = Initialised;
}

void BaseCtrl::init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models)
{
    _pCostFun->init(vars, models);
    _pSolver->setCostFun(_pCostFun.get());
    _ctrlState = Initialised;
}

void BaseCtrl::solve()
{
    beginSolve();
    const bdl::VarColl& vars = _pCostFun->getDataSet().getVarColl();
    Vector x(getNbVariables(), Vector::ZERO);
    bdl::getEstimParams(vars, x);
    _pSolver->setInitVecSol(x);
    runSolver();
    const double s = _pSolver->getSEUWAfter();
    // Done before endSolve, because the tables logged there may read these covariances. With s =
    // 0.5 the solver's matrix is scaled by 0.25.
    bdl::setEstimCov(vars, (s * s) * _pSolver->getCov());
    endSolve();
}

LMSolver& BaseCtrl::getLMSolver() const
{
    return *_pSolver;
}

opt::CFBundle& BaseCtrl::getCostFun() const
{
    return *_pCostFun;
}

void BaseCtrl::getFrameTxColl(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                              bdl::ParamsColl& frames)
{
    report::collectFrameTx(models, sensorTxs, frames, __FILE__);
}

}  // namespace bctrl
