#pragma once

#include <memory>
#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/Estimator.h"
#include "library/processing/math/LMSolver.h"

// Non-linear least-squares estimator: a derived class creates its cost
// function, hands it to init (sole ownership passes here) and gives the data
// to it in initCostFun; the estimation minimises it from the initial
// parameters with the owned solver (an LMMinPack unless replaced). The
// covariance is the solver's scaled by its squared SEUW.
class NLEstimator : public Estimator {
public:
    NLEstimator();
    ~NLEstimator() override;

    void setInitParams(const Vector& initParams);
    // Takes sole ownership; the previous solver is deleted.
    void setLMSolver(LMSolver* solver);
    // The solver with the statistics of the last run.
    const LMSolver& getLMSolver() const;
    const CostFun& getCostFun() const;

protected:
    // Estimator::init, then takes sole ownership of costFun (the previous one
    // is deleted; handing back the one held keeps it).
    void init(unsigned int nbParams, unsigned int nbMinData, CostFun* costFun);
    // True unless the solver ends with EndError; the parameters are replaced
    // in every case.
    bool computeEstimation(const std::vector<Vector>& data) override;
    // Hands data to the cost function.
    virtual void initCostFun(const std::vector<Vector>& data) = 0;

private:
    Vector _vInitParams;
    std::unique_ptr<CostFun> _pCostFun;
    std::unique_ptr<LMSolver> _pLMSolver;
};
