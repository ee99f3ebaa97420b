#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Spherical coordinates: the azimuth is measured in the x-y plane from x
// toward y, the polar angle from +z. Radians.

// rho, azimuth in (-pi, pi], polar angle in [0, pi]; all 0 at the origin.
void cartToSph(double x, double y, double z, double& rho, double& azimuth, double& polar);
void sphToCart(double rho, double azimuth, double polar, double& x, double& y, double& z);
// (x, y, z) -> new (rho, azimuth, polar) and back; "Invalid cartesian params
// vector size" unless the argument has three components.
Vector cartToSph(const Vector& p);
Vector sphToCart(const Vector& s);

// Direction form: p (3) -> (azimuth in [0, 2 pi), polar angle in [0, pi]).
void cartToSph(const Vector& p, Vector& out);
// (azimuth, polar angle) -> unit direction (3).
void sphToCart(const Vector& s, Vector& u);

// Camera-style frame (z forward, x right, y down): azimuth about y from +z
// toward +x, in [0, 2 pi); elevation positive toward -y. On the y axis the
// azimuth is 0, and out is left unchanged at the origin.
void cartToSphParticular(const Vector& p, Vector& out);
void sphToCartParticular(const Vector& s, Vector& u);

// Jacobians, rows the outputs and columns the inputs. On the axis where the
// azimuth is undefined its derivative is written as +-10000.
// d(azimuth, polar) / d(x, y, z): 2 x 3.
void computeJSph(const Vector& p, Matrix& J);
// d(unit direction) / d(azimuth, polar): 3 x 2.
void computeJCart(const Vector& s, Matrix& J);
// d(azimuth, elevation) / d(x, y, z) in the camera-style frame: 2 x 3.
void computeJSphParticular(const Vector& p, Matrix& J);
// d(unit direction) / d(azimuth, elevation) in the camera-style frame: 3 x 2.
void computeJCartParticular(const Vector& s, Matrix& J);
