#pragma once

#include <cstdint>

#include "bundle/adjustpilot/CtrlCore.h"
#include "bundle/adjuststore/MdlColl.h"
#include "bundle/adjuststore/VarColl.h"

namespace opt {
class BaseBundleSolver;
class SparseBundleSolver;
class SparseCFBundle;
}  // namespace opt

namespace bctrl {

// Twin of BaseCtrl on the sparse bundle solver: the same states, statistics
// and log tables. The solver writes the estimated values and their
// covariances itself; approximateCov is an optional block-diagonal
// covariance step of the controller's own.
class SparseBaseCtrl : public CtrlCore<opt::SparseBundleSolver, opt::SparseCFBundle> {
public:
    enum SolverType : uint32_t { SparseBundle = 0 };

    SparseBaseCtrl();
    ~SparseBaseCtrl() override;

    void solve();

    // The solver created by the last init (settings made on it belong
    // between init and solve) and the cost function; both need init.
    opt::BaseBundleSolver& getSolver() const;
    opt::SparseCFBundle& getCostFun() const;

    // Each variable set's covariance from its own block of J^T J alone,
    // scaled by getSeuw()^2.
    void approximateCov();

protected:
    // A refused solver type or list changes nothing.
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
              const bdl::ParamsColl& update, SolverType type);
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models, SolverType type);
    static void getFrameTxColl(const bdl::ParamsColl& models, const bdl::ParamsColl& sensorTxs,
                               bdl::ParamsColl& frames);

private:
    // Runs the init steps on a new solver and keeps it once all succeeded.
    template <class InitCostFun>
    void initWith(SolverType type, const InitCostFun& initCostFun);
};

// Block-diagonal covariance approximation: every variable set of the
// Jacobian of models gets seuw^2 times the pseudo-inverse of its own block of
// J^T J; correlations between sets are ignored.
void approximateCov(const bdl::VarColl& vars, const bdl::MdlColl& models, double seuw);

}  // namespace bctrl
