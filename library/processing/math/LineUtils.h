#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

// Implicit 2D lines and 3D lines held in plain vectors and matrices:
// - implicit 2D line (a, b, c): a x + b y + c = 0, (a, b) the normal;
// - two-plane 3D line (N1, h1, N2, h2), 8 components: N1 . x + h1 = 0 and
//   N2 . x + h2 = 0; the normals need not be unit or orthogonal;
// - Pluecker line (m, u), 6 components: moment m = p x u for every point p of
//   the line, direction u;
// - spherical line coordinates (azimuth, polar angle, o1, o2): the angles of
//   the unit direction d (direction form of cartToSph) and o1 = e1 . p,
//   o2 = e2 . p for any point p of the line, (e1, e2) = spaceDirBasis(d).
// Sizes are exact; a wrong size or a degenerate line raises MathError before
// any output is written.

// Intersection of two implicit 2D lines; "Lines are parallel" when they are.
void lineIntersection(const Vector& l1, const Vector& l2, Vector& out);
// Implicit line through p with direction d; its normal (d turned a quarter
// turn clockwise) has unit length.
void line2DFromPointAndDir(const Vector& p, const Vector& d, Vector& l);
// Signed distance, positive on the side toward which the normal points.
double pointToLine2DDist(const Vector& p, const Vector& l);
// Two-plane line through p with direction d, with orthonormal plane normals.
void line3DFromPointAndDir(const Vector& p, const Vector& d, Vector& l);
// Foot of the perpendicular from x to the two-plane line l.
void projPointOnLine3D(const Vector& x, const Vector& l, Vector& out);
// Distance from x to the two-plane line l.
double pointToLine3DDist(const Vector& x, const Vector& l);
// Pluecker coordinates of l; |u| is the sine of the angle between its planes.
void cartToPluckerLine3D(const Vector& l, Vector& out);
void cartToSphericalLineCoords(const Vector& l, Vector& s);
// The same set of points; the orientation of the line may be reversed.
void sphericalToCartLineCoords(const Vector& s, Vector& l);
// Line projection matrix (3 x 6) of a point projection matrix P (3 x 4): for
// the line through X1 and X2 (u = X2 - X1, m = X1 x u), M (m, u) equals
// P (X1, 1) x P (X2, 1), scale included.
void pluckerLine3DMatProj(const Matrix& p, Matrix& m);

// Orthonormal basis (e1, e2) of the plane normal to the unit direction d:
// columns 1 and 2 of V in the full SVD of the 1 x 3 matrix (d).
void spaceDirBasis(const Vector& d, Vector& e1, Vector& e2);
// x0 h1 + x1 h2 for the least-squares x of [N1 N2] x = s; equals -s . p for
// every point p of the line when s lies in the span of the normals.
double lineDirOffset(const Vector& l, const Vector& s);
