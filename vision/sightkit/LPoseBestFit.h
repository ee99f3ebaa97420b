#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Mean relative pose: the rigid transform T with T P1_k ~ P2_k over matched
// pose pairs (poses: Euler angles, then position). Datum: the 12 values of a
// pair. Parameters (6): Euler angles, translation. The RMS is measured on the
// points (1000, 0, 0), (0, 1000, 0), (0, 0, 1000) of each pose's frame.
class LPoseBestFit : public Estimator {
public:
    LPoseBestFit();
    ~LPoseBestFit() override;

    void setPoseColl(const std::vector<Vector>& poses1, const std::vector<Vector>& poses2);

    const MatrixTH& getEstimMatrixTH() const;
    double getRms3D() const;

protected:
    bool computeEstimation(const std::vector<Vector>& data) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;

    // Rotation by Horn's quaternion method over the matched axes; false when
    // the eigen decomposition fails.
    bool computeMatrixR(const std::vector<MatrixR>& rots1, const std::vector<MatrixR>& rots2);
    void computeVectorPos(const std::vector<Vector>& pos1, const std::vector<Vector>& pos2);
    double computeRms3D(const std::vector<Vector>& data);

private:
    void checkEstimated() const;

    MatrixTH _mTH;
    double _dRms3D = 0.0;
};

}  // namespace vis
