#pragma once

#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/Vector.h"

class Euler;
class Quaternion;
class VectorR;

// 4 x 4 homogeneous rigid transformation, the pose type: rotation R in the
// upper-left 3 x 3 block, translation t in column 3, bottom row (0, 0, 0, 1).
// It maps a point q of its local frame to R q + t in the reference frame: the
// columns of R are the local axes and t the local origin, both expressed in
// the reference frame.
class MatrixTH : public Matrix {
public:
    // Identity.
    MatrixTH();
    // Sixteen values, row by row.
    explicit MatrixTH(const double* p);
    MatrixTH(const MatrixTH& m);
    // Shares m's storage; raises "Bad matrix dimesions" unless m is 4 x 4.
    MatrixTH(const Matrix& m);
    // Rotation Euler(a, b, c), translation (x, y, z).
    MatrixTH(double a, double b, double c, double x, double y, double z);
    // Rotation and the translation of the first three elements of t.
    MatrixTH(const MatrixR& r, const Vector& t);
    MatrixTH(const Quaternion& q, const Vector& t);
    MatrixTH(const Euler& e, const Vector& t);
    MatrixTH(const VectorR& v, const Vector& t);
    ~MatrixTH() override;

    MatrixTH& operator=(const MatrixTH& m) = default;
    // m must be 4 x 4 ("Bad matrix dimesions"); then shares its storage.
    MatrixTH& operator=(const Matrix& m);

    void setMatrixRot(const MatrixR& r);
    void setMatrixRot(const Euler& e);
    void setMatrixRot(const VectorR& v);
    MatrixR getMatrixRot() const;
    // t needs at least three elements; further ones are ignored.
    void setVectorPos(const Vector& t);
    Vector getVectorPos() const;

    Euler getEuler() const;
    Quaternion getQuaternion() const;
    VectorR getVectorR() const;

    // (R, t) becomes (R^T, -R^T t); the bottom row is not touched.
    MatrixTH& invert() override;
    Matrix inverse() const override;

    // Frame with origin p0, x axis toward p1 and y axis in the plane of the
    // three points on the side of p2. Coincident or collinear points give
    // non-finite values.
    void init(const Vector& p0, const Vector& p1, const Vector& p2);
    // Least-squares fit of b[k] = s R a[k] + t over the pairs selected by use
    // (all when use is null), by the closed-form quaternion method. Returns s
    // (1.0 when fixedScale); the matrix holds R and t only.
    double init(const Vector* a, const Vector* b, int n, const bool* use, bool fixedScale);
    // The same fit for a check against a tolerance, cheaper: its eigenvector
    // by Jacobi rotations, equal to init's to rounding (init's own way when
    // the largest eigenvalue is not clearly apart from the next one).
    double initForCheck(const Vector* a, const Vector* b, int n, const bool* use, bool fixedScale);
    // Frame of the principal axes of n points: origin the centroid, x along
    // the largest spread, y along the second, both on the side of p[ref];
    // sigmas receives the spreads, largest first.
    void init(const Vector* p, int n, Vector& sigmas, int ref);
    void init(const Vector* p, int n, int ref);

private:
    double fit(const Vector* a, const Vector* b, int n, const bool* use, bool fixedScale,
               bool forCheck);
    // Raises "Bad matrix dimesions" when resized away from 4 x 4.
    void checkShape() const;
};
