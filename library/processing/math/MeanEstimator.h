#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"

// Mean and population covariance of vectors of one size (1 until
// setDataSize); a single datum suffices. The residual of a datum is its
// Euclidean distance to the parameters.
class MeanEstimator : public Estimator {
public:
    MeanEstimator();
    ~MeanEstimator() override;

    // Dimension of the data; resets the parameters and covariance.
    void setDataSize(unsigned int n);
    // Data of getNbParams() values ("Invalid data vector size in collection").
    void setDataColl(const std::vector<Vector>& data) override;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;
};
