#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

class MatrixTH;

namespace vis {

// Temperature model of the head's rigid transform, 24 values: m0..m5 the base
// values of the six transform parameters (Euler angles in radians, then the
// translation), and per parameter k the factors m(6+3k), m(7+3k), m(8+3k) of
// T^2, T and 1. Parameter k at temperature T is
//   p_k(T) = m_k * (m(6+3k) T^2 + m(7+3k) T + m(8+3k)).

// Sets the rotation and position of rigidTx at temperature T (its last row is
// not written).
void computeRigidTx(const Vector& model, double temperature, MatrixTH& rigidTx);

// d(p0..p5)/d(m0..m23) into jac (6 x 24). Only the non-zero entries are
// written: the caller passes a zero matrix.
void computeTCompJac(const Vector& model, double temperature, Matrix& jac);

}  // namespace vis
