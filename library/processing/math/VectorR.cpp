/*
 * Converts rotations between rotation vectors and 3 x 3 matrices, and builds rotation vectors from
 * Euler and Quaternion objects by way of such a matrix. vectToMatrix goes one way; matrixToVect
 * goes back, choosing its formula by the size of the angle. Neither resizes its output, so the
 * constructors give both the matrix and the vector their dimensions before converting.
 */
#include "library/processing/math/VectorR.h"

#include <cmath>

#include "library/processing/math/Euler.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/Quatern.h"

namespace {

const char* const vectorRBadVectorDim = "Bad vector dimension";
const char* const vectorRBadMatrixDim = "Bad matrix dimesions";

void vectorRRequireSize(const Vector& v, int n)
{
    if (v.getSize() < n) MATH_THROW(vectorRBadVectorDim);
}

void vectorRRequireBlock(const Matrix& m)
{
    if (m.getRow() < 3 || m.getCol() < 3) MATH_THROW(vectorRBadMatrixDim);
}

const double kVectorRPi = 3.14159265358979323846;
// Angles up to this one count as no rotation in matrixToVect.
const double kVectorREps = 2.220446049250313e-16;  // 2^-52
// Below this angle the axis d / (2 sin) is renormalised.
const double kSmallAngle = kVectorRPi / 185.0;
// From this angle on the axis is taken from the symmetric part.
const double kLargeAngle = 3.0 * kVectorRPi / 4.0;

}  // namespace

VectorR::VectorR() : Vector(3, Vector::ZERO) {}

VectorR::VectorR(double r0, double r1, double r2) : Vector(3, Vector::NO_INIT)
{
    double* p = data();
    p[0] = r0;
    p[1] = r1;
    p[2] = r2;
}

VectorR::VectorR(const Vector& v) : Vector(v)
{
    // The base is built first, so the size can be read from it; a raise here means no VectorR
    // comes into being.
    if (getSize() != 3) MATH_THROW(vectorRBadVectorDim);
}

VectorR::VectorR(const VectorR& r) = default;

VectorR::VectorR(const Euler& e) : Vector(3, Vector::ZERO)
{
    Matrix m(3, 3, Matrix::ZERO);
    eulerToMatrix(e, m);
    matrixToVect(m, *this);
}

VectorR::VectorR(const Quaternion& q) : Vector(3, Vector::ZERO)
{
    Matrix m(3, 3, Matrix::ZERO);
    quatToMatrix(q, m);
    matrixToVect(m, *this);
}

VectorR::~VectorR() = default;

double VectorR::getModule() const
{
    // Checked again although the constructors ensure three elements, because the inherited
    // initVector can change the size later.
    vectorRRequireSize(*this, 3);
    const double* p = data();
    return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
}

Vector VectorR::getVector() const
{
    const double theta = getModule();
    Vector k(3, Vector::ZERO);
    if (theta != 0.0) {
        const double* p = data();
        k[0] = p[0] / theta;
        k[1] = p[1] / theta;
        k[2] = p[2] / theta;
    }
    return k;
}

// Angles above pi are accepted, but matrixToVect returns the equivalent shorter turn: (0, 0, 3 pi
// / 2) comes back as (0, 0, -pi / 2).
void vectToMatrix(const Vector& r, Matrix& m)
{
    vectorRRequireSize(r, 3);
    vectorRRequireBlock(m);
    const double r0 = r[0], r1 = r[1], r2 = r[2];
    const double theta = std::sqrt(r0 * r0 + r1 * r1 + r2 * r2);
    double* m0 = m[0];
    double* m1 = m[1];
    double* m2 = m[2];
    // Without this case the axis would be 0 / 0.
    if (theta == 0.0) {
        m0[0] = 1.0, m0[1] = 0.0, m0[2] = 0.0;
        m1[0] = 0.0, m1[1] = 1.0, m1[2] = 0.0;
        m2[0] = 0.0, m2[1] = 0.0, m2[2] = 1.0;
        return;
    }
    const double k0 = r0 / theta, k1 = r1 / theta, k2 = r2 / theta;
    const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
    // The diagonal equals c + t * k0 * k0, rearranged. For r = (0, 0, pi / 2), c = 0 and s = t =
    // 1, so m0[0] = 0, m0[1] = -1 and m1[0] = 1: the x axis turns onto the y axis.
    m0[0] = (k0 * k0 - 1.0) * t + 1.0;
    m0[1] = t * k0 * k1 - s * k2;
    m0[2] = t * k0 * k2 + s * k1;
    m1[0] = t * k0 * k1 + s * k2;
    m1[1] = (k1 * k1 - 1.0) * t + 1.0;
    m1[2] = t * k1 * k2 - s * k0;
    m2[0] = t * k0 * k2 - s * k1;
    m2[1] = t * k1 * k2 + s * k0;
    m2[2] = (k2 * k2 - 1.0) * t + 1.0;
}

void matrixToVect(const Matrix& m, Vector& r)
{
    vectorRRequireBlock(m);
    vectorRRequireSize(r, 3);
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = m[i][j];
    const double x = (a[0][0] + a[1][1] + a[2][2] - 1.0) / 2.0;  // cos(theta)
    // For a rotation matrix the symmetric terms cancel here, leaving d = 2 sin(theta) k.
    const double d[3] = {a[2][1] - a[1][2], a[0][2] - a[2][0], a[1][0] - a[0][1]};
    const double y = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) / 2.0;  // sin(theta)
    // Since y is never negative, the angle lies in [0, pi]. Using both sine and cosine keeps it
    // accurate near 0 and pi, where an arc cosine alone would not be, and tolerates an x rounded
    // slightly past 1.
    const double theta = std::atan2(y, x);
    double k[3];
    if (theta < kLargeAngle) {
        if (theta <= kVectorREps) {
            k[0] = k[1] = k[2] = 0.0;
        } else {
            for (int i = 0; i < 3; ++i) k[i] = d[i] / (2.0 * y);
            if (theta <= kSmallAngle) {
                const double len = std::sqrt(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]);
                for (double& ki : k) ki /= len;
            }
        }
    } else {
        // Near a half turn sin(theta) loses the axis: read it from the
        // symmetric part, t k k^T with t = 1 - cos(theta).
        const double b = 1.0 - x;
        double sq[3];
        // Each value is the square of an axis component; fabs keeps a tiny negative rounding
        // result out of the square root.
        for (int i = 0; i < 3; ++i) sq[i] = std::fabs((a[i][i] - x) / b);
        int p;
        if (sq[0] >= sq[1])
            p = sq[2] >= sq[0] ? 2 : 0;
        else
            p = sq[2] > sq[1] ? 2 : 1;
        // The largest component is used because it becomes the divisor below: the squares sum to
        // 1, so it is at least about 0.577 in magnitude.
        k[p] = std::sqrt(sq[p]);
        // The sine is not negative here, so d[p] carries the sign of k[p]. At exactly pi both
        // signs describe the same rotation and the negative one is taken: diag(-1, -1, 1) gives sq
        // = (0, 0, 1), p = 2 and the vector (0, 0, -pi).
        if (d[p] <= 0.0) k[p] = -k[p];
        for (int q = 0; q < 3; ++q)
            if (q != p) k[q] = (a[p][q] + a[q][p]) / (2.0 * b * k[p]);
    }
    double* out = r.data();
    out[0] = theta * k[0];
    out[1] = theta * k[1];
    out[2] = theta * k[2];
}
