#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/Vector.h"

class Euler;
class Quaternion;
class VectorR;

// 3 x 3 rotation matrix, acting on column vectors (x' = R x). Its inverse is
// its transpose.
class MatrixR : public Matrix {
public:
    // Identity.
    MatrixR();
    // Nine values, row by row.
    explicit MatrixR(const double* p);
    MatrixR(const MatrixR& m);
    // Shares m's storage; raises "Bad matrix dimesions" unless m is 3 x 3.
    MatrixR(const Matrix& m);
    MatrixR(const Euler& e);
    MatrixR(const Quaternion& q);
    MatrixR(const VectorR& r);
    ~MatrixR() override;

    MatrixR& operator=(const MatrixR& m) = default;
    // m must be 3 x 3 ("Bad matrix dimesions"); then shares its storage.
    MatrixR& operator=(const Matrix& m);
    MatrixR& operator=(const Euler& e);
    MatrixR& operator=(const Quaternion& q);
    MatrixR& operator=(const VectorR& r);

    void init(const Euler& e);
    void init(const Quaternion& q);
    void init(const VectorR& r);

    Euler getEuler() const;
    Quaternion getQuaternion() const;
    VectorR getVectorR() const;

    // Replaces the rotation by its transpose.
    MatrixR& invert() override;
    // The transpose.
    Matrix inverse() const override;
};

// Writes Rz(az) * Rx(el + pi/2) * Rz(roll) into the upper-left 3 x 3 block of
// m, a = (azimuth, elevation, roll); its third column is the pointing
// direction (sin az cos el, -cos az cos el, -sin el).
void azElRoToMatrix(const Vector& a, Matrix& m);
// Angles of the upper-left 3 x 3 block: elevation in [-pi/2, pi/2], azimuth
// and roll in [-pi/2, 3 pi/2].
void matrixToAzElRo(const Matrix& m, Vector& a);
