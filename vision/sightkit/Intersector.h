#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Linear (DLT) triangulation of one target seen by two or more calibrated
// cameras, as an estimator: 3 parameters (the point in the reference frame),
// at least 2 observations. Observations are undistorted pixel positions, one
// per camera in camera order; residuals are reprojection distances in pixels.
class Intersector : public Estimator {
public:
    Intersector();
    ~Intersector() override;

    // Camera vectors (10 values) and rigid transforms (6 values) mapping the
    // reference frame into each camera; replaces every camera.
    void setCaptors(const std::vector<Vector>& camParams, const std::vector<Vector>& rigidTxs);
    // One 2-value observation per camera; after setCaptors.
    void setDataColl(const std::vector<Vector>& data) override;

protected:
    // Observations are matched to their camera by value in the collection.
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;

private:
    Matrix _mProj;    // 3n x 4: P_i = K_i [R_i | t_i] at rows 3i..3i+2
    Matrix _mSystem;  // 2m x 4 of the last estimation
};

}  // namespace vis
