#pragma once

#include "library/processing/math/Vector.h"

namespace vis {

// Camera parameter vector (10 values): fu, fv (pixels per unit), uc, vc
// (principal point, pixels), b (shear), k1, k2, k3 (radial), p1, p2
// (decentering). Unit coordinates: x = (u - uc) / fu, y = (v - vc) / fv.

// Values of a camera parameter vector and of a stereo rigid transform (three
// Euler angles, then the translation).
constexpr unsigned int CamSize = 10;
constexpr unsigned int TxSize = 6;

// Pixel to unit coordinates, in place. Refuses fu or fv equal to 0.
void pixelToUnit(const Vector& camParams, double& u, double& v);
// out (2 values) receives pt converted to unit coordinates.
void pixelToUnit(const Vector& pt, const Vector& camParams, Vector& out);

// Unit to pixel coordinates, in place: u = fu * x + uc, v = fv * y + vc.
void unitToPixel(const Vector& camParams, double& x, double& y);
void unitToPixel(const Vector& pt, const Vector& camParams, Vector& out);

namespace detail {
// Size checks shared by the camera model.
void checkCamParams(const Vector& camParams);
void checkPoint2D(const Vector& pt, const Vector& out);
}  // namespace detail

}  // namespace vis
