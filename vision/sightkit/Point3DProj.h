#pragma once

#include "library/processing/math/Vector.h"

class MatrixTH;

namespace vis {

// Pinhole projection of a camera-frame point (3 values, or 4 homogeneous
// values whose last is ignored) into unit coordinates (X/Z, Y/Z). Refuses Z = 0.
void projectPoint3D(const Vector& pt, Vector& out);

// Undistorted pixel position of pt seen by the camera; pose maps the point's
// frame into the camera frame. A 4-value point goes through the full 4x4
// product. out holds 2 values, or 3 for a homogeneous result (u, v, 1).
void euclidianPerspProjPoint3D(const Vector& pt, const MatrixTH& pose, const Vector& camParams,
                               Vector& out);

// Projection of pt minus the undistorted observation obs, in pixels.
void euclidianPerspProjPoint3DResiduals(const Vector& obs, const Vector& pt, const MatrixTH& pose,
                                        const Vector& camParams, Vector& res);

// The same residual from raw values, with the same checks and numbers: obs
// (u, v), pt of ptSize (3 or 4) values, pose 4 x 4 row-major, camParams the
// ten camera values, res (2 values).
void euclidianPerspProjPoint3DResiduals(const double* obs, const double* pt, int ptSize,
                                        const double* pose, const double* camParams, double* res);

// Central reference of the head. rigidTx maps camera-0 coordinates into
// camera-1 coordinates; centralRef maps camera-0 coordinates into the frame
// whose origin is the midpoint of the two camera centres and whose axes are
// turned by half the relative rotation.
void cam0ToCentralRef(const MatrixTH& rigidTx, MatrixTH& centralRef);

}  // namespace vis
