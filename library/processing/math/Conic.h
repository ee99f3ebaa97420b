#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Ellipses in two forms:
// - quadratic (q0, q1, q2, q3, q4): x^2 + q1 x y + q0 y^2 + q2 x + q3 y + q4 = 0;
// - cartesian (x0, y0, theta, a, b): centre, angle (radians, from the x axis)
//   of the axis with semi-axis a, and the semi-axes. On input the larger
//   semi-axis is taken along theta; on output a >= b and theta, in
//   (-pi/2, pi/2), is the direction of the major axis.

// A wrongly sized output is resized to 5 once the input size is accepted.
// Raises for q1 = 0 (an axis-aligned ellipse has no conversion) and for a
// conic that is not an ellipse.
void ellipticQuadToCartParams(const Vector& quadParams, Vector& cartParams);
void ellipticCartToQuadParams(const Vector& cartParams, Vector& quadParams);
// Three 3 x 3 matrices with T R S mapping the unit circle onto the ellipse in
// homogeneous coordinates: T translates to the centre, R holds the unit
// eigenvectors of the quadratic part as columns (eigenvalues increasing) and
// S scales the axes.
void ellipseDecomposition(const Vector& quadParams, Matrix& T, Matrix& R, Matrix& S);
