#pragma once

#include <vector>

#include "library/processing/math/Buckets.h"
#include "library/processing/math/Estimator.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

class MatrixTH;

namespace vis {

// Linear (eight-point) estimate of the fundamental matrix from matched pixel
// points: solved on normalised data, rank 2 forced, returned in pixel space.
// 9 parameters (F row by row), at least 9 data; residuals are signed pixel
// distances of the image-1 points to the epipolar lines of their image-0
// points.
class LMFundamental : public Estimator {
public:
    LMFundamental();
    ~LMFundamental() override;

    // Matched points (2 values each) of image 0 and image 1.
    void setObsColl(const std::vector<Vector>& points0, const std::vector<Vector>& points1);
    const Matrix& getMatFund() const;
    // Rigid transform between the cameras (unit translation) from F.
    bool getRigidTx(const Vector& camParams0, const Vector& camParams1, MatrixTH& rigidTx) const;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeDataRandomSample(std::vector<Vector>& sample) const override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;
    bool postProcessing(const std::vector<Vector>& data) override;

private:
    Matrix _mMatFund;
    Buckets _buckets;
    Vector _vCenter;
    Vector _vScale;
    std::vector<Vector> _pixelData;
};

namespace detail {

// Stereo data of matched points and their normalised copy; refuses unequal
// collections and points of other than 2 values.
void buildStereoData(const std::vector<Vector>& points0, const std::vector<Vector>& points1,
                     std::vector<Vector>& pixels, std::vector<Vector>& normalised, Vector& center,
                     Vector& scale);
// Signed distances of the image-1 points to the lines of F = params.
void epipolarResiduals(const std::vector<Vector>& pixels, const Vector& params, Vector& residuals);

}  // namespace detail

}  // namespace vis
