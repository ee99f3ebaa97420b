#pragma once

#include <memory>

#include "bundle/adjuststore/MdlColl.h"

namespace opt {

class DataSet;
class SparseJacobian;
class SparseResiduals;

// Cost function of the sparse solver over one data set. It takes no
// parameter vector: the solver writes the estimated values into the variable
// sets, and every answer reflects the bundle's current values and flags.
class SparseCFBundle {
public:
    SparseCFBundle();
    SparseCFBundle(const SparseCFBundle&) = delete;
    SparseCFBundle& operator=(const SparseCFBundle&) = delete;
    virtual ~SparseCFBundle();

    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models,
              const bdl::ParamsColl& update);
    void init(const bdl::ParamsColl& vars, const bdl::ParamsColl& models);

    const DataSet& getDataSet() const;
    // Estimated values of the estimable sets.
    unsigned int getNbVariables() const;
    // Equations of the models used in the bundle.
    unsigned int getNbEquations() const;
    double getRMS() const;
    double getSEUW() const;
    // Both from one evaluation of the residuals, with the very sums of
    // getRMS and getSEUW.
    void getRMSAndSEUW(double& rms, double& seuw) const;
    // Weighted residuals of the used models.
    void computeResiduals(SparseResiduals& out) const;
    // Weighted blocks of the used models linked to the estimable sets.
    void computeJacobian(SparseJacobian& out) const;

private:
    void checkInit() const;
    // Const access only: the non-const list getters drop the link index.
    const DataSet& data() const { return *_pDataSet; }

    std::unique_ptr<DataSet> _pDataSet;
    bool _bInit = false;
};

}  // namespace opt
