/*
 * Fits by handing the data to the cost function, then the cost function and the starting point to
 * the solver, and copies the solver's results into the Estimator members. init and setInitParams
 * must come before the estimation. Changing the start or the solver clears _bEstimated, so the
 * getters here raise until a new estimation.
 */
#include "library/processing/math/NLEstimator.h"

#include "library/processing/math/LMMinPack.h"
#include "library/processing/math/MathError.h"

NLEstimator::NLEstimator() : _pLMSolver(std::make_unique<LMMinPack>()) {}

NLEstimator::~NLEstimator() = default;

void NLEstimator::init(unsigned int nbParams, unsigned int nbMinData, CostFun* costFun)
{
    Estimator::init(nbParams, nbMinData);
    // Calling reset with the pointer already held would delete the object and keep a dangling
    // pointer, hence the test.
    if (costFun != _pCostFun.get()) _pCostFun.reset(costFun);
}

void NLEstimator::setInitParams(const Vector& initParams)
{
    if (initParams.size() != getNbParams()) MATH_THROW("Invalid initParams vector size");
    _bEstimated = false;
    _vInitParams = initParams;
}

void NLEstimator::setLMSolver(LMSolver* solver)
{
    if (solver != _pLMSolver.get()) _pLMSolver.reset(solver);
    _bEstimated = false;
}

const LMSolver& NLEstimator::getLMSolver() const
{
    if (!_bEstimated) MATH_THROW("Call estim before use");
    return *_pLMSolver;
}

const CostFun& NLEstimator::getCostFun() const
{
    if (!_bEstimated) MATH_THROW("Call estim before use");
    return *_pCostFun;
}

bool NLEstimator::computeEstimation(const std::vector<Vector>& data)
{
    // Tested again here because init may have changed the parameter count since setInitParams.
    if (_vInitParams.size() != getNbParams()) MATH_THROW("Set initVecSol before use");
    if (!_pCostFun) MATH_THROW("Set costFun before use");
    if (!_pLMSolver) MATH_THROW("Set LMSolver before use");

    initCostFun(data);
    _pLMSolver->setCostFun(_pCostFun.get());
    _pLMSolver->setInitVecSol(_vInitParams);
    _pLMSolver->solve();

    const double seuw = _pLMSolver->getSEUWAfter();
    _vEstimParams = _pLMSolver->getVecSol();
    _mEstimCov = (seuw * seuw) * _pLMSolver->getCov();
    return _pLMSolver->getEndFlag() != LMSolver::EndError;
}
