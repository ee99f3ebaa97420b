/*
 * Converts between three rotation angles and the other rotation forms, and differentiates the
 * rotation with respect to the angles. Rotation vectors and quaternions pass through a 3 x 3
 * matrix, so matrixToEuler alone decides which of several equivalent angle triples results. The
 * derivative functions expand the same product that eulerToMatrix writes, so a change of angle
 * convention has to be made in all of them together.
 */
#include "library/processing/math/Euler.h"

#include <cmath>
#include <cstring>

#include "library/processing/math/MathError.h"
#include "library/processing/math/Matrix.h"
#include "library/processing/math/MatrixR.h"
#include "library/processing/math/Quatern.h"
#include "library/processing/math/VectorR.h"

namespace {

const char* const badVectorDim = "Bad vector dimension";
const char* const badMatrixDim = "Bad matrix dimesions";

void requireSize(const Vector& v, int n)
{
    // Only a minimum is required: longer vectors pass, and the extra components are not used.
    if (v.getSize() < n) MATH_THROW(badVectorDim);
}

void requireBlock(const Matrix& m, int rows, int cols)
{
    if (m.getRow() < rows || m.getCol() < cols) MATH_THROW(badMatrixDim);
}

}  // namespace

Euler::Euler() : Vector(3, Vector::ZERO) {}

Euler::Euler(double roulis, double tangage, double lacet) : Vector(3, Vector::NO_INIT)
{
    double* p = data();
    p[0] = roulis;
    p[1] = tangage;
    p[2] = lacet;
}

Euler::Euler(const Vector& v) : Vector(v)
{
    // Unlike requireSize, the constructor insists on exactly three components.
    if (getSize() != 3) MATH_THROW(badVectorDim);
}

Euler::Euler(const Euler& e) = default;

Euler::Euler(const MatrixR& m) : Vector(3, Vector::ZERO)
{
    matrixToEuler(m, *this);
}

Euler::Euler(const VectorR& r) : Vector(3, Vector::ZERO)
{
    Matrix m(3, 3, Matrix::ZERO);
    vectToMatrix(r, m);
    matrixToEuler(m, *this);
}

Euler::Euler(const Quaternion& q) : Vector(3, Vector::ZERO)
{
    Matrix m(3, 3, Matrix::ZERO);
    quatToMatrix(q, m);
    matrixToEuler(m, *this);
}

Euler::~Euler() = default;

// The checks keep an Euler resized through the inherited Vector operations
// from being read or written outside its storage.
double Euler::getRoulis() const
{
    requireSize(*this, 3);
    return (*this)[0];
}

double Euler::getTangage() const
{
    requireSize(*this, 3);
    return (*this)[1];
}

double Euler::getLacet() const
{
    requireSize(*this, 3);
    return (*this)[2];
}

void Euler::setRoulis(double a)
{
    requireSize(*this, 3);
    (*this)[0] = a;
}

void Euler::setTangage(double a)
{
    requireSize(*this, 3);
    (*this)[1] = a;
}

void Euler::setLacet(double a)
{
    requireSize(*this, 3);
    (*this)[2] = a;
}

void eulerToMatrix(const Vector& e, Matrix& m)
{
    requireSize(e, 3);
    requireBlock(m, 3, 3);
    const double c0 = std::cos(e[0]), s0 = std::sin(e[0]);
    const double c1 = std::cos(e[1]), s1 = std::sin(e[1]);
    const double c2 = std::cos(e[2]), s2 = std::sin(e[2]);
    double* r0 = m[0];
    double* r1 = m[1];
    double* r2 = m[2];
    // Only the 3 x 3 block is written; the rest of a larger matrix keeps its values. A roulis of
    // 90 degrees alone gives first rows (0, -1, 0) and (1, 0, 0), turning x towards y.
    r0[0] = c1 * c0;
    r0[1] = s2 * s1 * c0 - c2 * s0;
    r0[2] = c2 * s1 * c0 + s2 * s0;
    r1[0] = c1 * s0;
    r1[1] = s2 * s1 * s0 + c2 * c0;
    r1[2] = c2 * s1 * s0 - s2 * c0;
    r2[0] = -s1;
    r2[1] = s2 * c1;
    r2[2] = c2 * c1;
}

void matrixToEuler(const Matrix& m, Vector& e)
{
    requireBlock(m, 3, 3);
    requireSize(e, 3);
    const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
    const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
    const double m20 = m[2][0];
    double e0, e1, e2;
    // Both elements carry the factor cos(tangage). When they are exactly zero, the first column no
    // longer tells roulis.
    if (m00 == 0.0 && m10 == 0.0) {
        // Tangage at +-90 degrees: roulis and lacet turn about the same axis.
        e1 = std::atan2(-m20, m00);
        e0 = 0.0;
        // Only the difference lacet - roulis can be recovered at +90 degrees, and only the sum at
        // -90. With roulis fixed at 0, lacet takes it all: angles 30, 90, 50 come back as 0, 90,
        // 20.
        e2 = e1 > 0.0 ? std::atan2(m01, m11) : std::atan2(-m01, m11);
    } else {
        e0 = std::atan2(m10, m00);
        const double c = std::cos(e0), s = std::sin(e0);
        // The second argument equals the length of (m00, m10), which is cos(tangage) and not
        // negative. This keeps e1 within [-pi/2, pi/2].
        e1 = std::atan2(-m20, s * m10 + c * m00);
        // Undoing roulis leaves the second row as (0, cos e2, -sin e2). The two arguments are that
        // sine and cosine.
        e2 = std::atan2(s * m02 - c * m12, c * m11 - s * m01);
    }
    double* p = e.data();
    p[0] = e0;
    p[1] = e1;
    p[2] = e2;
}

void dRotdEuler(const Vector& e, const Vector& p, Matrix& J)
{
    requireSize(e, 3);
    requireSize(p, 3);
    requireBlock(J, 3, 3);
    // Goes through a packed array because a row of J may be wider than three elements.
    double j[9];
    dRotdEuler(e.data(), p.data(), j);
    for (int i = 0; i < 3; ++i) {
        double* row = J[i];
        for (int k = 0; k < 3; ++k) row[k] = j[3 * i + k];
    }
}

void dRotdEuler(const double* e, const double* p, double* j)
{
    // Callers go through many points at the same angles: the cosines and
    // sines of the last angles (same bits) are kept per thread.
    struct Trig {
        double e[3];
        double c[3], s[3];
        bool valid;
    };
    thread_local Trig last = {{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}, false};
    // Comparing bits means that 0.0 and -0.0 count as different angles, which only costs a
    // recomputation. The valid flag forces the first call on each thread to fill the cache.
    if (!last.valid || std::memcmp(last.e, e, sizeof last.e) != 0) {
        for (int k = 0; k < 3; ++k) {
            last.e[k] = e[k];
            last.c[k] = std::cos(e[k]);
            last.s[k] = std::sin(e[k]);
        }
        last.valid = true;
    }
    const double c0 = last.c[0], s0 = last.s[0];
    const double c1 = last.c[1], s1 = last.s[1];
    const double c2 = last.c[2], s2 = last.s[2];
    const double p0 = p[0], p1 = p[1], p2 = p[2];
    double* j0 = j;
    double* j1 = j + 3;
    double* j2 = j + 6;
    // Column 0: roulis.
    j0[0] = -c1 * s0 * p0 - (s2 * s1 * s0 + c2 * c0) * p1 + (s2 * c0 - c2 * s1 * s0) * p2;
    // Roulis turns the point about z, so its derivative is (-y', x', 0) for the rotated point (x',
    // y', z').
    j1[0] = c1 * c0 * p0 + (s2 * s1 * c0 - c2 * s0) * p1 + (c2 * s1 * c0 + s2 * s0) * p2;
    j2[0] = 0.0;
    // Column 1: tangage.
    const double w = c1 * (s2 * p1 + c2 * p2) - s1 * p0;
    // w is the tangage derivative of the x coordinate before roulis is applied; roulis then
    // spreads it over x and y.
    j0[1] = c0 * w;
    j1[1] = s0 * w;
    j2[1] = -c1 * p0 - s1 * s2 * p1 - s1 * c2 * p2;
    // Column 2: lacet.
    j0[2] = (c2 * s1 * c0 + s2 * s0) * p1 + (c2 * s0 - s2 * s1 * c0) * p2;
    j1[2] = (c2 * s1 * s0 - s2 * c0) * p1 - (s2 * s1 * s0 + c2 * c0) * p2;
    // p0 is absent from the whole column because lacet turns about x and leaves that component
    // alone.
    j2[2] = c1 * c2 * p1 - c1 * s2 * p2;
}

void dEulerRotInvdEulerRot(const Vector& e, Matrix& J)
{
    requireSize(e, 3);
    requireBlock(J, 3, 3);
    const double c0 = std::cos(e[0]), s0 = std::sin(e[0]);
    const double c1 = std::cos(e[1]), s1 = std::sin(e[1]);
    const double c2 = std::cos(e[2]), s2 = std::sin(e[2]);
    // A, B, E, F and H are the elements of the transposed rotation from which the inverse angles
    // follow: e'0 = atan2(B, A), e'1 = asin(-E), e'2 = atan2(F, H). C is the derivative of B with
    // respect to roulis.
    const double A = c1 * c0;
    const double B = c0 * s1 * s2 - c2 * s0;
    const double C = -s0 * s1 * s2 - c2 * c0;
    const double D = 1.0 / (A * A + B * B);
    const double E = c0 * c2 * s1 + s0 * s2;
    const double F = c2 * s1 * s0 - s2 * c0;
    // E must lie strictly between -1 and 1. At either end the inverse has its tangage at 90
    // degrees or -90 degrees, and D, G and K have zero denominators.
    const double G = 1.0 / std::sqrt(1.0 - E * E);
    const double H = c2 * c1;
    const double K = 1.0 / (F * F + H * H);
    double* j0 = J[0];
    double* j1 = J[1];
    double* j2 = J[2];
    // Each row is the chain rule on its atan2 or asin, with D, G and K as the outer factors. At
    // zero angles J is minus the identity: a small rotation is undone by the opposite angles.
    j0[0] = (c1 * s0 * B + C * A) * D;
    j0[1] = c0 * D * (A * c1 * s2 + B * s1);
    j0[2] = D * E * A;
    j1[0] = F * G;
    j1[1] = -c0 * c1 * c2 * G;
    j1[2] = G * B;
    j2[0] = E * K * H;
    j2[1] = (H * c1 * s0 + F * s1) * c2 * K;
    j2[2] = (F * s2 * c1 + C * H) * K;
}
