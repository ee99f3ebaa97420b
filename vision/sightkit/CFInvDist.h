#pragma once

#include "library/processing/math/CostFun.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Cost of the inverse-distortion fit over n point pairs: the 5 variables are
// the inverse camera parameters q; residual i (values 2i, 2i+1) is the
// distorted point i minus its undistorted point put back through the inverse
// model. Numeric Jacobian.
class CFInvDist : public CostFun {
public:
    CFInvDist();
    ~CFInvDist() override;

    void setCamParams(const Vector& camParams);
    // Distorted and undistorted points, point i at 2i and 2i + 1.
    void init(const Vector& distorted, const Vector& undistorted);
    // Draws measured pixel positions uniformly over the image (width 2 uc,
    // height 2 vc) into distorted and their unDisto images into undistorted;
    // both already hold 2n values.
    void genRandData(Vector& distorted, Vector& undistorted) const;

protected:
    void computeFunValue(const Vector& x) override;

private:
    Vector _vCamParams;
    Vector _vDistorted;
    Vector _vUndistorted;
};

}  // namespace vis
