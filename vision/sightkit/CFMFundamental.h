#pragma once

#include <vector>

#include "library/processing/math/Vector.h"
#include "library/processing/math/WeightedCostFun.h"

namespace vis {

// Symmetric epipolar distances of stereo data (u0, v0, u1, v1) for a
// fundamental matrix given as 9 values row by row: residual 2i is the signed
// distance of point 1 to the line F p0, residual 2i + 1 that of point 0 to
// the line F^T p1. Numeric Jacobian.
class CFMFundamental : public WeightedCostFun {
public:
    CFMFundamental();
    ~CFMFundamental() override;

    void setDataColl(const std::vector<Vector>& data);

protected:
    void computeFunValue(const Vector& x) override;

private:
    std::vector<Vector> _dataColl;
};

}  // namespace vis
