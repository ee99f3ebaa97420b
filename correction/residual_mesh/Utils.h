#pragma once

#include <vector>

#include "library/processing/math/Vector.h"

namespace rc {

class RegularMesh;

// Fills the forward fields of a mesh with nodes and observations from its
// inverted observations (threshold 0), so that its forward residuals become
// the inverse correction; the observations become the inverted ones.
void inverseMesh(RegularMesh& mesh);

// 1 / d^power, d the distance between A and B in pixels (a zero distance
// counts as 1e-9 pixels).
double computeInvDist(double uA, double vA, double uB, double vB, double power);
// Inverse distance of observation index to (u, v) over the sum of those of
// all observations (each u, v, residual).
double computeWeightNode(double u, double v, unsigned int index, const std::vector<Vector>& obs,
                         double power);
// Inverse-distance weighted mean of the observations' residuals at (u, v).
double computeIDWNode(double u, double v, const std::vector<Vector>& obs, double power);

}  // namespace rc
