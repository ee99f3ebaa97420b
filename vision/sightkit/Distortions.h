#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

namespace vis {

// Lens distortion of the camera model. The correction is a polynomial in the
// unit coordinates of the measured (distorted) position: undistorted pixel =
// measured pixel + (fu * dx, fv * dy).

// Replaces the unit position (x, y) by its correction (dx, dy).
void computeDistorsions(const Vector& camParams, double& x, double& y);
void computeDistorsions(const Vector& pt, const Vector& camParams, Vector& out);
// The same from the ten raw camera values (not checked).
void computeDistorsions(const double* camParams, double& x, double& y);

// 2x2 Jacobian of (dx, dy) with respect to (x, y) at the unit point pt.
void computeDistorsionsJac(const Vector& pt, const Vector& camParams, Matrix& jac);

// Measured pixel position to undistorted pixel position (one direct
// evaluation).
void unDisto(const Vector& camParams, double& u, double& v);
void unDisto(const Vector& pt, const Vector& camParams, Vector& out);

// Undistorted pixel position to measured position by one Newton step from the
// undistorted position (no further iteration).
void invDisto(const Vector& camParams, double& u, double& v);

// Correction (ex, ey) of the fitted inverse model (5 values q0..q4) at the
// unit position of an undistorted point, in place.
void computeInvDisto(const Vector& invCamParams, double& x, double& y);
void computeInvDisto(const Vector& pt, const Vector& invCamParams, Vector& out);

// Undistorted pixel position to measured position with the inverse model.
void invDisto(const Vector& camParams, const Vector& invCamParams, double& u, double& v);
void invDisto(const Vector& pt, const Vector& camParams, const Vector& invCamParams, Vector& out);

// Fits the inverse model to the camera over nbPoints measured positions drawn
// uniformly over the image (numeric library's generator, not seeded here).
// invCamParams (5 values) receives the fit and true when the solver
// converged, else zeros and false.
bool computeInvCamParams(const Vector& camParams, Vector& invCamParams, unsigned int nbPoints);

}  // namespace vis
