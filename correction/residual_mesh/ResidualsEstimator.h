#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/Vector.h"

// Residual of one mesh node: the inverse-distance weighted mean of the
// residuals of observations (u, v, residual; pixels) around the node, with
// its weighted variance as covariance. One parameter, samples of one datum.
class ResidualsEstimator : public Estimator {
public:
    ResidualsEstimator();
    ~ResidualsEstimator() override;

    // Every datum must hold 3 values.
    void setDataColl(const std::vector<Vector>& data) override;
    // Node position, pixels.
    void setCurrentPoint(double u, double v);
    // Exponent of the inverse distance (0.001 by default).
    void setExponent(double exponent);

protected:
    bool computeEstimation(const std::vector<Vector>& sample) override;
    // |residual - parameter| for every stored datum.
    void computeResiduals(const Vector& params, Vector& residuals) const override;

private:
    double _currentPoint[3] = {0.0, 0.0, 0.0};  // u, v, 1 once set
    double _dBlurrFactor = 0.001;
};
