#pragma once

#include <vector>

#include "library/processing/math/CostFun.h"

// Cost function with one weight per residual and fixed parameters. The
// problem is written over all N parameters (computeFunValue and
// computeAnaJacValue always receive the N values, in their own order); the
// solver sees only the n estimated ones, in the same relative order. The
// residuals and Jacobian it gets are weighted; computeAnaJacValue writes the
// unweighted derivatives into the n columns of _mJacValue, one column per
// estimated parameter.
class WeightedCostFun : public CostFun {
public:
    WeightedCostFun();
    ~WeightedCostFun() override;

    // Weighted residuals at the n estimated parameters x.
    const Vector& getFunValue(const Vector& x) override;
    // Jacobian of the weighted residuals (m x n).
    const Matrix& getJacValue(const Vector& x) override;

    // One flag per parameter, true = estimated. With fixed parameters, the
    // evaluations need setFixedParams again.
    virtual void setEstimFlags(const std::vector<bool>& flags);

    unsigned int getNbTotVariables() const;
    unsigned int getNbFixedVariables() const;
    const Vector& getWeights() const;
    void setWeights(const Vector& weights);
    const std::vector<bool>& getEstimFlags() const;
    bool getEstimFlag(unsigned int i) const;
    // Values of the N - n fixed parameters, in parameter order.
    void setFixedParams(const Vector& fixedParams);
    const Vector& getFixedParams() const;
    // Unweighted residuals at the n estimated parameters x.
    const Vector& getNonWeightedResiduals(const Vector& x);
    // N x N covariance with the estimated parameters' n x n block spread to
    // their places; rows and columns of fixed parameters are zero.
    void getAllParamsCov(const Matrix& estimCov, Matrix& allCov) const;

protected:
    // m residuals, N parameters, all estimated, weights 1.
    void initCostFun(const unsigned int& nbEquations, const unsigned int& nbVariables) override;
    // Unweighted RMS.
    double computeRMS(const Vector& x) override;
    // Merges the n estimated and the fixed values into the N parameters.
    void getAllParams(const Vector& estimated, Vector& all) const;

private:
    unsigned int _nbTotVariables = 0;
    std::vector<bool> _estimFlags;
    Vector _vFixedParams;
    bool _bFixedParamsSet = true;
    Vector _vWeights;
    Vector _vWeightedResiduals;
    Matrix _mWeightedJac;
};
