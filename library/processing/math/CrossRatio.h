#pragma once

#include "library/processing/math/Vector.h"

// Points have 2 or 3 components; only (x, y) is used, a third component being
// a homogeneous 1.

// d(A, D) d(B, C) / (d(A, B) d(C, D)) with unsigned distances.
double crossRatioFromPoint(const Vector& a, const Vector& b, const Vector& c, const Vector& d);
// The point d with crossRatioFromPoint(a, b, c, d) = x for collinear a, b, c,
// lying between a and c; a third component of d is set to 1.
void pointFromCrossRatio(double x, const Vector& a, const Vector& b, const Vector& c, Vector& d);
