#pragma once

#include <vector>

#include "library/processing/math/Buckets.h"
#include "library/processing/math/Estimator.h"
#include "library/processing/math/SVDSolver.h"

// Linear algebraic fit of the conic x^2 + p0 y^2 + p1 x y + p2 x + p3 y + p4 = 0
// to points (x, y). Random samples take five points from five different cells
// of an 8 x 8 grid over the bounding box of the data. The residual of a point
// is the conic's algebraic value there.
class EllipseEstimator : public Estimator {
public:
    EllipseEstimator();
    ~EllipseEstimator() override;

    // The collection is stored before the grid refuses a point whose size is
    // not 2 ("Invalid data vector size").
    void setDataColl(const std::vector<Vector>& data) override;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeDataRandomSample(std::vector<Vector>& sample) const override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;

private:
    Buckets _buckets;
    SVDSolver _solver;
};
