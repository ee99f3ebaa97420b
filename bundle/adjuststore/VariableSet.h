#pragma once

#include <vector>

#include "bundle/adjuststore/Parameter.h"

namespace bdl {

class Model;

// Parameter whose values are unknowns of the adjustment. Estimation flag i
// marks value i as estimated; the estimated subset is gathered and scattered
// in value order.
class VariableSet : public Parameter {
public:
    VariableSet();
    ~VariableSet() override;

    bool write(ost::Engine& engine) const override = 0;
    bool read(ost::Engine& engine) override = 0;

    const unsigned int& getNbEstimParams() const { return _nNbEstimParams; }
    const std::vector<bool>& getEstimFlags() const { return _estimFlags; }
    bool getEstimFlag(const unsigned int& idx) const
    {
        if (idx >= _estimFlags.size()) throwBadEstimFlagIdx();
        return _estimFlags[idx];
    }
    void setEstimFlag(const unsigned int& idx, bool value);
    void setEstimFlags(bool value);
    void setEstimFlags(const std::vector<bool>& flags);

    bool getBoolEstimable() const { return getFlag(0); }
    void setBoolEstimable(bool value) { setFlag(0, value); }

    // Member caches, rebuilt on every call (reallocated only on a size change).
    const Vector& getEstimParams() const;
    void setEstimParams(const Vector& params);
    const Matrix& getEstimCov() const;
    void setEstimCov(const Matrix& cov);

    // Block of d(model residuals) / d(estimated values): one row per model
    // value, one column per estimated value; J must have that size already.
    void getJacBloc(const Model* model, Matrix& jac) const;
    // The same for a model known to be linked to the set (a link index's),
    // with J of the block's size: neither checked again.
    void getLinkedJacBloc(const Model* model, Matrix& jac) const;

    virtual bool getBoolAnaDer() const = 0;
    virtual void setBoolAnaDer(bool value) = 0;
    // Recomputes values derived from other parameters.
    virtual void updateParams();

protected:
    void setNbParams(const unsigned int& n) override;
    // Analytic block; false when the class has none for this model.
    virtual bool computeAnaJacBloc(const Model* model, Matrix& jac) const;
    // Whether the estimation flags allow a block for this model.
    virtual bool checkEstimFlags(const Model* model) const;
    // Forward differences.
    void computeNumJacBloc(const Model* model, Matrix& jac) const;

private:
    [[noreturn]] static void throwBadEstimFlagIdx();
    std::vector<bool> _estimFlags;
    unsigned int _nNbEstimParams = 0;
    mutable Vector _estimParams;
    mutable Matrix _estimCov;
};

}  // namespace bdl
