#pragma once

#include <memory>
#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/LinearSolver.h"

// Plane a x + b y + c z - d = 0 through points (x, y, z), from the
// homogeneous system [x y z -1] (a b c d)^T = 0: the parameters are the unit
// four-vector (a, b, c, d). The residual of a point is its signed orthogonal
// distance to the plane.
class PlanEstimator : public Estimator {
public:
    PlanEstimator();
    ~PlanEstimator() override;

    // Points of size 3 ("Invalid data vector size in collection").
    void setDataColl(const std::vector<Vector>& data) override;

    // (a, b, c) as estimated, not normalised.
    Vector getNormal() const;
    // d as estimated.
    double getDistToOrigin() const;
    // RMS of the orthogonal distances of the last estimation.
    double getRMS3D() const;

    static void computeResiduals(const Vector& params, const std::vector<Vector>& data,
                                 Vector& residuals);

protected:
    // False when the points do not span a plane (rank below 3).
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;

private:
    std::unique_ptr<LinearSolver> _pSolver;
    double _dRMS3D = -1.0;
};
