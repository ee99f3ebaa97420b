#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bundle/adjuststore/MdlColl.h"

class LMMinPack;
class LMSolver;

namespace opt {
class CFBundle;
}

namespace bctrl {

// Base of the controllers that solve their bundle with the numeric library's
// Levenberg-Marquardt solver over the dense bundle cost function. A concrete
// controller checks its lists and hands them to init; the caller then runs
// solve and reads the statistics. solve writes the covariances, scaled by the
// squared standard error of unit weight, into the variable sets.
class BaseCtrl {
public:
    enum CtrlState : uint32_t { Uninitialised = 0, Initialised = 1, Solved = 2 };

    BaseCtrl();
    BaseCtrl(const BaseCtrl&) = delete;
    BaseCtrl& operator=(const BaseCtrl&) = delete;
    virtual ~BaseCtrl();

    // Needs init before every run.
    void solve();

    // The very solver and cost function of the last run, in every state.
    LMSolver& getLMSolver() const;
    opt::CFBundle& getCostFun() const;

    unsigned int getNbVariables() const;
    unsigned int getNbEquations() const;
    unsigned int getNbIter() const;
    double getRms() const;
    double getSeuw() const;
    // Duration of the last solver run (chronometer units, milliseconds).
    double getSolverTime() const;
    unsigned int getNbOutliers() const;
    double getObsPoint3DRmsU() const;
    double getObsPoint3DRmsV() const;

protected:
    // variables, models and the variable sets recomputed after every change
    // (the frame transformations of the stereo controllers).
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
              const bdl::ParamsColl& update);
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models);
    CtrlState getCtrlState() const { return _ctrlState; }
    // The distinct frame transformations of the observations among models
    // whose sensor transformation is in sensorTxs.
    static void getFrameTxColl(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                               bdl::ParamsColl& frames);
    virtual void logInfoBefore() const;
    virtual void logInfoAfter() const;

    std::string bundleType;

private:
    void checkInitialised() const;
    void checkSolved() const;

    std::unique_ptr<LMMinPack> _pLmSolver;
    std::unique_ptr<opt::CFBundle> _pCostFun;
    CtrlState _ctrlState = Uninitialised;
    double _dSolverTime = 0.0;
};

}  // namespace bctrl
