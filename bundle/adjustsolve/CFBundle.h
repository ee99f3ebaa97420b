#pragma once

#include <memory>

#include "bundle/adjuststore/MdlColl.h"
#include "library/processing/math/CostFun.h"

namespace opt {

class DataFilter;
class DataSet;

// Dense cost function of a bundle for the numeric library's
// Levenberg-Marquardt solver. x stacks the estimated values of the variable
// sets in list order; f stacks W r of every model in list order, zero rows
// for the models not used in the bundle; the data filter runs before every
// Jacobian. A filter run that changes which models are used tells the solver
// (equationsChanged), which then starts again from there with fresh
// residuals; at the end the filter tests again what it withdrew with a set
// lost to outliers (reviseEquations).
class CFBundle : public CostFun {
public:
    CFBundle();
    CFBundle(const CFBundle&) = delete;
    CFBundle& operator=(const CFBundle&) = delete;
    ~CFBundle() override;

    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
              const bdl::ParamsColl& update);
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models);

    const DataSet& getDataSet() const { return *_pDataSet; }
    DataFilter& getDataFilter() const { return *_pDataFilter; }

    // Writes x into the bundle, runs the filter, then builds the Jacobian.
    const Matrix& getJacValue(const Vector& x) override;
    // Whether the filter changed the models used or the sets estimable since
    // the last answer.
    bool equationsChanged() override;
    // DataFilter::retestWithdrawn at x; x takes the values of the sets that
    // come back.
    bool reviseEquations(Vector& x, bool resumable) override;

protected:
    void computeFunValue(const Vector& x) override;
    void computeAnaJacValue(const Vector& x) override;
    double computeRMS(const Vector& x) override;
    double computeSEUW(const Vector& x) override;

private:
    std::unique_ptr<DataSet> _pDataSet;
    std::unique_ptr<DataFilter> _pDataFilter;
    bool _bEquationsChanged = false;
};

}  // namespace opt
