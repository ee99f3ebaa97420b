#pragma once

#include "library/processing/math/Vector.h"

// Points, polar 2D lines and planes held in plain vectors. Sizes are exact;
// a wrong size or a null direction or normal raises MathError before any
// output is written.

// Distance from x (3) to the line through a (3) with direction d (3).
double pointToLine3DDist(const Vector& a, const Vector& d, const Vector& x);
// Polar line through the 2D points a and b: the points with
// y cos(angle) - x sin(angle) = distance; angle in (-pi/2, pi/2], pi/2 for a
// vertical line.
void computePolarLine(const Vector& a, const Vector& b, double& angle, double& distance);
// Unsigned distance from the 2D point p to a polar line.
double pointToPolarLineDist(double angle, double distance, const Vector& p);
// Intersection of the plane through q with normal n and the line through a
// with direction d (all 3). False, with out untouched, when they are parallel.
bool planLineIntersection(const Vector& q, const Vector& n, const Vector& a, const Vector& d,
                          Vector& out);
