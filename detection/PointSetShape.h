#pragma once

#include <vector>

#include "library/processing/math/Vector.h"

// Shapes of a 3D point cloud in its principal axes (origin the centroid, x
// along the largest spread, z = x cross y). An ellipsoid is 9 values: the
// semi-axes along x, y, z, the centre, the Euler angles of the frame. A box is
// 10 values: the extents, the centre, the Euler angles, then 0. Fewer than 3
// points raise the numeric library's error.

// Semi-axes: the spreads (square roots of the covariance's eigenvalues).
void inertiaEllipsoid(std::vector<Vector> points, Vector& ellipsoid);

// Scales the semi-axes of ellipsoid so that it holds the share percentage
// (in ]0, 1]) of the distinct normalised distances of the points.
void dimensionEllipsoid(std::vector<Vector> points, double percentage, Vector& ellipsoid);

void boundingBox(std::vector<Vector> points, Vector& box);
