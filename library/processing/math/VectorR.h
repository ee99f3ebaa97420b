#pragma once

#include "library/processing/math/Vector.h"

class Matrix;
class Euler;
class Quaternion;

// Rotation vector: the unit axis times the angle in radians (right-hand rule).
class VectorR : public Vector {
public:
    VectorR();
    VectorR(double r0, double r1, double r2);
    // Shares the storage of a 3-vector; raises "Bad vector dimension" for any
    // other size.
    VectorR(const Vector& v);
    VectorR(const VectorR& r);
    VectorR(const Euler& e);
    VectorR(const Quaternion& q);
    VectorR& operator=(const VectorR& r) = default;
    ~VectorR() override;

    // The angle |r|.
    double getModule() const;
    // The unit axis r / |r|; the zero vector when the angle is 0.
    Vector getVector() const;
};

// Rodrigues: writes the rotation of r into the upper-left 3 x 3 block (the
// identity when r is exactly zero).
void vectToMatrix(const Vector& r, Matrix& m);
// Rotation vector of the upper-left 3 x 3 block, angle in [0, pi].
void matrixToVect(const Matrix& m, Vector& r);
