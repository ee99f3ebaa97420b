#pragma once

#include "library/processing/math/Vector.h"

namespace vis {

// Triangulates one target seen by both cameras of the head. pt0 and pt1 are
// unit points (2 values) of cameras 0 and 1; rigidTx (6 values: Euler angles,
// then translation) maps camera-0 coordinates into camera-1 coordinates.
// result (3 values, camera-0 frame) is the midpoint of the shortest segment
// between the two rays; gap, when given, is the closest point on ray 1 minus
// the closest point on ray 0. Returns false, writing nothing, when the rays
// are (nearly) parallel: 1 - cos^2 <= 1e-12.
// Outputs that already hold 3 values are written in place (no allocation).
bool intersect(Vector& result, const Vector& pt0, const Vector& pt1, const Vector& rigidTx,
               Vector* gap);

}  // namespace vis
