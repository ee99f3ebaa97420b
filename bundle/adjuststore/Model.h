#pragma once

#include "bundle/adjuststore/Parameter.h"

namespace bdl {

// Equation of the adjustment: its values are measured quantities, one
// residual each, weighted by W with W^T W = C^-1 (C the covariance).
class Model : public Parameter {
public:
    Model();
    ~Model() override;

    bool write(ost::Engine& engine) const override = 0;
    bool read(ost::Engine& engine) override = 0;

    // Replaces the covariance and its weight matrix; a covariance that is not
    // positive definite changes nothing.
    void setCovMatrix(const Matrix& cov) override;
    const Matrix& getWeightMatrix() const { return _weightMatrix; }

    // Residuals at the current values of everything the model depends on.
    virtual const Vector& getResiduals() const = 0;
    virtual bool getBoolAnaDer() const = 0;
    virtual void setBoolAnaDer(bool value) = 0;

    const unsigned int& getMethodId() const { return _nMethodId; }
    void setMethodId(const unsigned int& id) { _nMethodId = id; }

    bool getBoolUsedInBundle() const { return getFlag(0); }
    bool getBoolUsable() const { return getFlag(1); }
    virtual void setBoolUsable(bool value);

protected:
    void setNbParams(const unsigned int& n) override;

    mutable Vector _residuals;

private:
    unsigned int _nMethodId = 0;
    Matrix _weightMatrix;
};

}  // namespace bdl
