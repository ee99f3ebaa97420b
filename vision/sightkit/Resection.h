#pragma once

#include <vector>

#include "library/processing/math/CostFun.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

class MatrixTH;

namespace vis {

// Refines the pose of a rigid set of 3D points (their own frame -> camera 0)
// from their undistorted observations in both cameras of the head, by
// Levenberg-Marquardt on the collinearity equations. rigidTx (6 values) maps
// camera-0 coordinates into camera-1 coordinates; only the scales and the
// principal points of the cameras enter. pose: in, the starting pose; out,
// the refined one. Returns one error per point: half the norm of its four
// pixel residuals. Throws std::invalid_argument on inconsistent input and
// std::runtime_error when the solver does not converge (pose unchanged).
Vector collinear_resection(const std::vector<Vector>& obs0, const std::vector<Vector>& obs1,
                           const Vector& camParams0, const Vector& camParams1,
                           const Vector& rigidTx, const std::vector<Vector>& points3D,
                           MatrixTH& pose);

namespace detail {

// 4n residuals (observed minus projected, pixels) of the 6 pose parameters
// (Euler angles, position). The sequences are referenced, not copied.
class CollinearCostFun : public CostFun {
public:
    CollinearCostFun(unsigned int nbPoints, const std::vector<Vector>& obs0,
                     const std::vector<Vector>& obs1, const std::vector<Vector>& points3D,
                     const Vector& camParams0, const Vector& camParams1, const Vector& rigidTx);
    ~CollinearCostFun() override;

protected:
    void computeFunValue(const Vector& x) override;
    void computeAnaJacValue(const Vector& x) override;

private:
    unsigned int _nbPoints;
    const std::vector<Vector>& _obs0;
    const std::vector<Vector>& _obs1;
    const std::vector<Vector>& _points3D;
    Matrix _mP0;  // K0 [I | 0]
    Matrix _mP1;  // K1 [R | t]
};

}  // namespace detail

}  // namespace vis
