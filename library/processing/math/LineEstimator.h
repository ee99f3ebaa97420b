#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"

// Orthogonal regression of a 2D line through points (x, y). Parameters
// (theta, rho), theta in (-pi/2, pi/2]: the line -sin(theta) x + cos(theta) y
// = rho; the residual of a point is its signed distance to the line.
class LineEstimator : public Estimator {
public:
    LineEstimator();
    ~LineEstimator() override;

    // Points of size 2 ("Invalid data vector size in collection").
    void setDataColl(const std::vector<Vector>& data) override;

    static void computeResiduals(const Vector& params, const std::vector<Vector>& data,
                                 Vector& residuals);

protected:
    // False for a scatter without direction (isotropic or a single point).
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;
};
