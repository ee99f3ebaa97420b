#include "library/processing/math/Quatern.h"

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/VectorR.h"

namespace {

const char* const quaternBadVectorDim = "Bad vector dimension";
const char* const quaternBadMatrixDim = "Bad matrix dimesions";

void quaternRequireSize(const Vector& v, int n)
{
    if (v.getSize() < n) MATH_THROW(quaternBadVectorDim);
}

void quaternRequireBlock(const Matrix& m)
{
    if (m.getRow() < 3 || m.getCol() < 3) MATH_THROW(quaternBadMatrixDim);
}

}  // namespace

Quaternion::Quaternion() : Vector(4, Vector::ZERO) {}

Quaternion::Quaternion(double q0, double q1, double q2, double q3) : Vector(4, Vector::NO_INIT)
{
    double* p = data();
    p[0] = q0;
    p[1] = q1;
    p[2] = q2;
    p[3] = q3;
}

Quaternion::Quaternion(const Vector& v) : Vector(v)
{
    if (getSize() != 4) MATH_THROW(quaternBadVectorDim);
}

Quaternion::Quaternion(const Quaternion& q) = default;

Quaternion::Quaternion(const Euler& e) : Vector(4, Vector::ZERO)
{
    const VectorR r(e);
    // getVector() is the zero axis for a zero angle, giving (1, 0, 0, 0).
    vectToQuat(r.getModule(), r.getVector(), *this);
}

Quaternion::Quaternion(const VectorR& r) : Vector(4, Vector::ZERO)
{
    vectToQuat(r.getModule(), r.getVector(), *this);
}

Quaternion::~Quaternion() = default;

void vectToQuat(double angle, const Vector& axis, Vector& q)
{
    quaternRequireSize(axis, 3);
    quaternRequireSize(q, 4);
    const double c = std::cos(angle / 2.0), s = std::sin(angle / 2.0);
    const double k0 = axis[0], k1 = axis[1], k2 = axis[2];
    double* p = q.data();
    p[0] = c;
    p[1] = s * k0;
    p[2] = s * k1;
    p[3] = s * k2;
}

void quatToVect(const Vector& q, double& angle, Vector& axis)
{
    quaternRequireSize(q, 4);
    quaternRequireSize(axis, 3);
    const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
    const double y = std::sqrt(q1 * q1 + q2 * q2 + q3 * q3);
    angle = 2.0 * std::atan2(y, q0);
    double* p = axis.data();
    if (angle != 0.0) {
        p[0] = q1 / y;
        p[1] = q2 / y;
        p[2] = q3 / y;
    } else {
        p[0] = 0.0;
        p[1] = 1.0;
        p[2] = 0.0;
    }
}

void quatToMatrix(const Vector& q, Matrix& m)
{
    quaternRequireSize(q, 4);
    quaternRequireBlock(m);
    const double q0 = q[0], q1 = q[1], q2 = q[2], q3 = q[3];
    const double h = q0 * q0 + q1 * q1 + q2 * q2 + q3 * q3;
    const double l = h == 0.0 ? 0.0 : 2.0 / h;
    double* r0 = m[0];
    double* r1 = m[1];
    double* r2 = m[2];
    r0[0] = 1.0 - l * (q2 * q2 + q3 * q3);
    r0[1] = l * (q1 * q2 - q0 * q3);
    r0[2] = l * (q1 * q3 + q0 * q2);
    r1[0] = l * (q1 * q2 + q0 * q3);
    r1[1] = 1.0 - l * (q1 * q1 + q3 * q3);
    r1[2] = l * (q2 * q3 - q0 * q1);
    r2[0] = l * (q1 * q3 - q0 * q2);
    r2[1] = l * (q2 * q3 + q0 * q1);
    r2[2] = 1.0 - l * (q1 * q1 + q2 * q2);
}

void matrixToQuat(const Matrix& m, Vector& q)
{
    quaternRequireBlock(m);
    quaternRequireSize(q, 4);
    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
    double q0, q1, q2, q3;
    // Each case takes the component whose square root argument is at least 1.
    if (m00 <= 0.0 && m11 - m22 <= 0.0) {
        q3 = 0.5 * std::sqrt(1.0 - m00 - m11 + m22);
        const double f = 4.0 * q3;
        q0 = (m10 - m01) / f;
        q1 = (m20 + m02) / f;
        q2 = (m12 + m21) / f;
    } else if (m00 >= 0.0 && m11 + m22 >= 0.0) {
        q0 = 0.5 * std::sqrt(1.0 + m00 + m11 + m22);
        const double f = 4.0 * q0;
        q1 = (m21 - m12) / f;
        q2 = (m02 - m20) / f;
        q3 = (m10 - m01) / f;
    } else if (m00 >= 0.0) {
        q1 = 0.5 * std::sqrt(1.0 + m00 - m11 - m22);
        const double f = 4.0 * q1;
        q0 = (m21 - m12) / f;
        q2 = (m10 + m01) / f;
        q3 = (m20 + m02) / f;
    } else {
        q2 = 0.5 * std::sqrt(1.0 - m00 + m11 - m22);
        const double f = 4.0 * q2;
        q0 = (m02 - m20) / f;
        q1 = (m10 + m01) / f;
        q3 = (m12 + m21) / f;
    }
    double* p = q.data();
    p[0] = q0;
    p[1] = q1;
    p[2] = q2;
    p[3] = q3;
}
