#pragma once

#include "library/processing/math/Vector.h"

class Matrix;
class Euler;
class VectorR;

// Rotation quaternion (q0, q1, q2, q3), scalar part first. Not normalised:
// every non-zero multiple denotes the same rotation and the zero quaternion
// denotes the identity.
class Quaternion : public Vector {
public:
    // (0, 0, 0, 0)
    Quaternion();
    Quaternion(double q0, double q1, double q2, double q3);
    // Shares the storage of a 4-vector; raises "Bad vector dimension" for any
    // other size.
    Quaternion(const Vector& v);
    Quaternion(const Quaternion& q);
    Quaternion(const Euler& e);
    Quaternion(const VectorR& r);
    Quaternion& operator=(const Quaternion& q) = default;
    ~Quaternion() override;
};

// q = (cos(angle/2), sin(angle/2) * axis); the axis is used as given.
void vectToQuat(double angle, const Vector& axis, Vector& q);
// angle in [0, 2 pi]; the axis is (0, 1, 0) when the angle is 0.
void quatToVect(const Vector& q, double& angle, Vector& axis);
// Writes the rotation of q (divided by |q|^2) into the upper-left 3 x 3 block.
void quatToMatrix(const Vector& q, Matrix& m);
// Quaternion of the upper-left 3 x 3 block; the component taken from the
// square root is positive.
void matrixToQuat(const Matrix& m, Vector& q);
