#pragma once

#include "library/processing/math/CostFun.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Puts distortion back on a point by least squares: the residual of a
// candidate measured pixel position z (2 variables) is unDisto(z) - target,
// in pixels, with its analytic Jacobian. Callers start the solver at the
// target itself.
class CFAddDist : public CostFun {
public:
    CFAddDist();
    ~CFAddDist() override;

    // Target: an undistorted pixel position (2 values).
    void setPointParams(const Vector& point);
    void setCamParams(const Vector& camParams);

protected:
    void computeFunValue(const Vector& x) override;
    void computeAnaJacValue(const Vector& x) override;

private:
    void checkSet() const;

    Vector _vPoint;
    Vector _vCamParams;
};

}  // namespace vis
