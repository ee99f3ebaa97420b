#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"

// Mean point of a collection of points of a fixed dimension d. Parameters:
// the mean (d values); covariance: the d x d population covariance (sums of
// products of deviations divided by n). Minimal sample: 2 points.
class CentroidEstimator : public Estimator {
public:
    explicit CentroidEstimator(unsigned int dimension);
    ~CentroidEstimator() override;

    // Every point must hold d values ("Invalid vector dimension").
    void setDataColl(const std::vector<Vector>& data) override;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    // r_i = |x_i - params|; r must already hold one value per datum
    // ("Invalid vector dimension" otherwise, nothing written).
    void computeResiduals(const Vector& params, Vector& residuals) const override;
};
