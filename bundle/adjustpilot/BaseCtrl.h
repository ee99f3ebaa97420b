#pragma once

#include "bundle/adjustpilot/CtrlCore.h"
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
class BaseCtrl : public CtrlCore<LMMinPack, opt::CFBundle> {
public:
    BaseCtrl();
    ~BaseCtrl() override;

    // Needs init before every run.
    void solve();

    // The very solver and cost function of the last run, in every state.
    LMSolver& getLMSolver() const;
    opt::CFBundle& getCostFun() const;

protected:
    // variables, models and the variable sets recomputed after every change
    // (the frame transformations of the stereo controllers).
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
              const bdl::ParamsColl& update);
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models);
    // The distinct frame transformations of the observations among models
    // whose sensor transformation is in sensorTxs.
    static void getFrameTxColl(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                               bdl::ParamsColl& frames);
};

}  // namespace bctrl
