#pragma once

#include <vector>

#include "library/processing/math/Buckets.h"
#include "library/processing/math/Estimator.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Least-squares rigid transform, optionally with a uniform scale, carrying a
// first collection of 3D points onto a matched second one: p2 ~ s R p1 + t.
// Datum: (x1, y1, z1, x2, y2, z2). Parameters (7): Euler angles, translation,
// scale. Minimal samples are drawn spread over space by a bucket grid.
class LBestFit3D : public Estimator {
public:
    LBestFit3D();
    ~LBestFit3D() override;

    void setBoolEstimScale(bool estimScale);
    bool getBoolEstimScale() const;

    void setPoints3DColl(const std::vector<Vector>& points1, const std::vector<Vector>& points2);

    // R and t; the scale is held beside it.
    const MatrixTH& getEstimMatrixTH() const;
    double getEstimScale() const;
    // RMS of the remaining 3D distances over the data of the last estimation.
    double getRms3D() const;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeDataRandomSample(std::vector<Vector>& sample) const override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;
    double computeRMS3D(const std::vector<Vector>& data);

private:
    void checkEstimated() const;

    bool _bEstimScale = true;
    MatrixTH _mTH;
    double _dScale = 1.0;
    Buckets _buckets;
    double _dRms3D = 0.0;
    std::vector<Vector> _points1;  // scratch of computeEstimation
    std::vector<Vector> _points2;
};

}  // namespace vis
