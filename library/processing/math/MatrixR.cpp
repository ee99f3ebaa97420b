/*
 * Builds 3 x 3 rotations from Euler, Quaternion and VectorR values and reads them back, leaving
 * the formulas to conversion functions such as eulerToMatrix. Assignment from one of those types
 * goes through init, which constructs a new MatrixR and assigns that. Two free functions convert
 * between azimuth, elevation and roll and the leading block of a matrix that may be larger.
 */
#include "library/processing/math/MatrixR.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Quatern.h"
#include "library/processing/math/VectorR.h"

namespace {

const char* const matrixRBadMatrixDim = "Bad matrix dimesions";
const char* const matrixRBadVectorDim = "Bad vector dimension";
const double kMatrixRPi = 3.14159265358979323846;

void require3x3(const Matrix& m)
{
    if (m.getRow() != 3 || m.getCol() != 3) MATH_THROW(matrixRBadMatrixDim);
}

// Larger matrices pass, so a 4 x 4 one can be used; only its leading block is touched.
void requireBlock(const Matrix& m)
{
    if (m.getRow() < 3 || m.getCol() < 3) MATH_THROW(matrixRBadMatrixDim);
}

void matrixRRequireSize(const Vector& v, int n)
{
    if (v.getSize() < n) MATH_THROW(matrixRBadVectorDim);
}

// asin of a quotient that rounding may push just outside [-1, 1].
double clampedAsin(double x)
{
    return std::asin(std::max(-1.0, std::min(1.0, x)));
}

}  // namespace

MatrixR::MatrixR() : Matrix(3, 3, Matrix::IDENTITY) {}

MatrixR::MatrixR(const double* p) : Matrix(p, 3, 3) {}

MatrixR::MatrixR(const MatrixR& m) = default;

MatrixR::MatrixR(const Matrix& m) : Matrix(m)
{
    // Raising here ends the construction, so no MatrixR of another size comes out of it.
    require3x3(m);
}

MatrixR::MatrixR(const Euler& e) : Matrix(3, 3, Matrix::ZERO)
{
    eulerToMatrix(e, *this);
}

MatrixR::MatrixR(const Quaternion& q) : Matrix(3, 3, Matrix::ZERO)
{
    quatToMatrix(q, *this);
}

MatrixR::MatrixR(const VectorR& r) : Matrix(3, 3, Matrix::ZERO)
{
    vectToMatrix(r, *this);
}

MatrixR::~MatrixR() = default;

MatrixR& MatrixR::operator=(const Matrix& m)
{
    // Checked before the base assignment, so a wrong size leaves this rotation as it was.
    require3x3(m);
    Matrix::operator=(m);
    return *this;
}

// The conversions write into a fresh 3 x 3 matrix, so a rotation that was
// resized through the inherited Matrix operations becomes 3 x 3 again.
MatrixR& MatrixR::operator=(const Euler& e)
{
    init(e);
    return *this;
}

MatrixR& MatrixR::operator=(const Quaternion& q)
{
    init(q);
    return *this;
}

MatrixR& MatrixR::operator=(const VectorR& r)
{
    init(r);
    return *this;
}

// The temporary is a MatrixR, so this picks the defaulted copy assignment and not operator=(const
// Euler&), which would call back here.
void MatrixR::init(const Euler& e)
{
    *this = MatrixR(e);
}

void MatrixR::init(const Quaternion& q)
{
    *this = MatrixR(q);
}

void MatrixR::init(const VectorR& r)
{
    *this = MatrixR(r);
}

Euler MatrixR::getEuler() const
{
    Euler e;
    matrixToEuler(*this, e);
    return e;
}

Quaternion MatrixR::getQuaternion() const
{
    Quaternion q;
    matrixToQuat(*this, q);
    return q;
}

VectorR MatrixR::getVectorR() const
{
    VectorR r;
    matrixToVect(*this, r);
    return r;
}

MatrixR& MatrixR::invert()
{
    // Equals the inverse only while the rows are orthonormal; no singularity error is raised,
    // unlike in the base.
    transposeMyself();
    return *this;
}

Matrix MatrixR::inverse() const
{
    return transpose();
}

void azElRoToMatrix(const Vector& a, Matrix& m)
{
    matrixRRequireSize(a, 3);
    requireBlock(m);
    const double c0 = std::cos(a[0]), s0 = std::sin(a[0]);
    const double c1 = std::cos(a[1]), s1 = std::sin(a[1]);
    const double c2 = std::cos(a[2]), s2 = std::sin(a[2]);
    double* r0 = m[0];
    double* r1 = m[1];
    double* r2 = m[2];
    // Zero angles do not give the identity: the rows become (1, 0, 0), (0, 0, -1), (0, 1, 0).
    r0[0] = s2 * s1 * s0 + c2 * c0;
    r0[1] = c2 * s1 * s0 - s2 * c0;
    r0[2] = c1 * s0;
    r1[0] = c2 * s0 - s2 * s1 * c0;
    r1[1] = -s2 * s0 - c2 * s1 * c0;
    r1[2] = -c1 * c0;
    r2[0] = s2 * c1;
    r2[1] = c2 * c1;
    r2[2] = -s1;
}

void matrixToAzElRo(const Matrix& m, Vector& a)
{
    requireBlock(m);
    matrixRRequireSize(a, 3);
    // Elevation comes first because its cosine scales the elements that hold the other two angles.
    const double el = clampedAsin(-m[2][2]);
    const double ce = std::cos(el);
    double az = clampedAsin(m[0][2] / ce);
    // asin alone covers half a turn; a negative cosine selects the other half. For azimuth 3 pi/4,
    // asin gives pi/4 and the result is pi - pi/4; -3 pi/4 comes back as 5 pi/4.
    if (-m[1][2] / ce < 0.0) az = kMatrixRPi - az;
    double ro = clampedAsin(m[2][0] / ce);
    if (m[2][1] / ce < 0.0) ro = kMatrixRPi - ro;
    double* p = a.data();
    p[0] = az;
    p[1] = el;
    p[2] = ro;
}
