#pragma once

#include "library/processing/math/Vector.h"

class Matrix;
class MatrixR;
class Quaternion;
class VectorR;

// Euler angles (roulis, tangage, lacet) in radians, denoting the rotation
// R = Rz(roulis) * Ry(tangage) * Rx(lacet) acting on column vectors: lacet
// turns about x and is applied first, roulis turns about z and is applied last.
class Euler : public Vector {
public:
    Euler();
    Euler(double roulis, double tangage, double lacet);
    // Shares the storage of a 3-vector; raises "Bad vector dimension" for any
    // other size.
    Euler(const Vector& v);
    Euler(const Euler& e);
    Euler(const MatrixR& m);
    Euler(const VectorR& r);
    Euler(const Quaternion& q);
    Euler& operator=(const Euler& e) = default;
    ~Euler() override;

    double getRoulis() const;
    double getTangage() const;
    double getLacet() const;
    void setRoulis(double a);
    void setTangage(double a);
    void setLacet(double a);
};

// Writes Rz(e0) * Ry(e1) * Rx(e2) into the upper-left 3 x 3 block of m.
void eulerToMatrix(const Vector& e, Matrix& m);
// Euler angles of the upper-left 3 x 3 block: e0 and e2 in (-pi, pi], e1 in
// [-pi/2, pi/2].
void matrixToEuler(const Matrix& m, Vector& e);
// J = d(R(e) p) / de: row i is component i of the rotated point, column j is
// angle j.
void dRotdEuler(const Vector& e, const Vector& p, Matrix& J);
// The same from three angles e and a point p into j, 3 x 3 row-major.
void dRotdEuler(const double* e, const double* p, double* j);
// J(i, j) = d e'_i / d e_j, e' being the Euler angles of the inverse rotation.
void dEulerRotInvdEulerRot(const Vector& e, Matrix& J);
