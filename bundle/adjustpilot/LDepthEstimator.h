#pragma once

#include <vector>

#include "library/processing/math/Estimator.h"
#include "library/processing/math/MatrixTH.h"
#include "library/processing/math/Vector.h"
#include "vision/sightkit/LBestFit3D.h"

namespace bctrl {

// Linear pose of a camera from n >= 4 image points with known 3D positions:
// the depths along the viewing rays come from the null space of the pairwise
// distance equations, the pose from a 3D-3D best fit of the known points onto
// the reconstructed camera-frame points. Datum: (u, v, X, Y, Z), (u, v) in
// unit image coordinates (undistorted, divided by the focal factors), (X, Y, Z)
// in the object frame. Parameters (6): Euler angles and translation of the
// object frame in the estimation frame (camera 0).
//
// A flagged datum was seen by the other camera of a stereo sensor, whose
// placement T (camera-0 coordinates to its own) is given by setRigidTx. A
// sample must not mix flagged and unflagged data.
class LDepthEstimator : public Estimator {
public:
    LDepthEstimator();
    ~LDepthEstimator() override;

    void setRigidTx(const MatrixTH& rigidTx);

    using Estimator::setDataColl;
    void setDataColl(const std::vector<Vector>& pt2DColl, const std::vector<Vector>& pt3DColl,
                     const std::vector<bool>& rigidTxFlags);

    // Camera-frame points (estimation frame) of the data of the last
    // successful estimation, in the order of those data.
    const std::vector<Vector>& getCamPoints3DColl() const;

    // Number of the product lambda_i lambda_j among the n(n+1)/2 products of n
    // unknowns: the n squares first, then the pairs (0,1), (0,2), ..., (n-2,n-1).
    static unsigned int packedIndex(unsigned int i, unsigned int j, unsigned int n);

protected:
    bool computeEstimation(const std::vector<Vector>& sample) override;
    void computeResiduals(const Vector& params, Vector& residuals) const override;

private:
    // Flag of the first datum of the collection equal to item.
    bool isFlagged(const Vector& item) const;

    vis::LBestFit3D _bestFit;
    std::vector<Vector> _camPoints;
    std::vector<bool> _rigidTxFlags;
    MatrixTH _rigidTx;     // T: camera 0 to the other camera
    MatrixTH _invRigidTx;  // S = T^-1: the other camera to camera 0
    bool _bRigidTxSet = false;
};

}  // namespace bctrl
