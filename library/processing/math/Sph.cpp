/*
 * Converts points and directions between Cartesian and spherical coordinates in two frames, one
 * with its axis on z and one with its axis on y, and gives the first derivatives of the direction
 * conversions. Each Jacobian is the closed-form derivative of the matching conversion, so a change
 * of sign or axis in one has to be made in the other. The functions keep no state, and the vector
 * and matrix forms check sizes before they write anything.
 */
#include "library/processing/math/Sph.h"

#include <algorithm>
#include <cmath>

#include "library/processing/math/MathError.h"

namespace {

const char* const badCartSize = "Invalid cartesian params vector size";
const char* const sphBadVectorDim = "Bad vector dimension";
const char* const sphBadMatrixDim = "Bad matrix dimesions";
const double kSphPi = 3.14159265358979323846;
const double kSphEps = 2.220446049250313e-16;  // 2^-52
// Stands for the unbounded derivative of the azimuth on its axis.
const double kAxisSlope = 10000.0;

// Longer vectors pass: the callers below use the leading n elements and leave the rest alone.
void sphRequireSize(const Vector& v, int n)
{
    if (v.getSize() < n) MATH_THROW(sphBadVectorDim);
}

void sphRequireBlock(const Matrix& m, int rows, int cols)
{
    if (m.getRow() < rows || m.getCol() < cols) MATH_THROW(sphBadMatrixDim);
}

}  // namespace

void cartToSph(double x, double y, double z, double& rho, double& azimuth, double& polar)
{
    rho = std::sqrt(x * x + y * y + z * z);
    // Catches the origin before z / rho becomes 0 / 0. Components so small that their squares
    // underflow to 0, such as 1e-200, land here too.
    if (rho == 0.0) {
        azimuth = 0.0;
        polar = 0.0;
        return;
    }
    polar = std::acos(z / rho);
    // atan2(-0.0, -1) would give -pi, outside (-pi, pi], so y == 0 is settled by the sign of x; on
    // the z axis this yields azimuth 0.
    if (y != 0.0)
        azimuth = std::atan2(y, x);
    else
        azimuth = x >= 0.0 ? 0.0 : kSphPi;
}

void sphToCart(double rho, double azimuth, double polar, double& x, double& y, double& z)
{
    x = rho * std::sin(polar) * std::cos(azimuth);
    y = rho * std::sin(polar) * std::sin(azimuth);
    z = rho * std::cos(polar);
}

Vector cartToSph(const Vector& p)
{
    if (p.getSize() != 3) MATH_THROW(badCartSize);
    Vector s(3, Vector::NO_INIT);
    cartToSph(p[0], p[1], p[2], s[0], s[1], s[2]);
    return s;
}

Vector sphToCart(const Vector& s)
{
    if (s.getSize() != 3) MATH_THROW(badCartSize);
    Vector p(3, Vector::NO_INIT);
    sphToCart(s[0], s[1], s[2], p[0], p[1], p[2]);
    return p;
}

void cartToSph(const Vector& p, Vector& out)
{
    sphRequireSize(p, 3);
    sphRequireSize(out, 2);
    // Working on a local copy leaves p unscaled and lets out be the same vector as p.
    double u[3] = {p[0], p[1], p[2]};
    const double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A zero vector skips the division and stays zero; it then comes out as (pi/2, pi/2), acos(0)
    // for both angles.
    if (len != 1.0 && len != 0.0)
        for (double& ui : u) ui /= len;
    double az, polar;
    // The poles are settled first, since the quotient below would divide by sqrt(1 - 1) = 0 there.
    if (u[2] == 1.0 || std::fabs(u[2]) > 1.0) {
        az = 0.0;
        polar = 0.0;
    } else if (u[2] == -1.0) {
        az = 0.0;
        polar = kSphPi;
    } else {
        // Rounding can push the ratio just past 1 in size, where acos gives NaN, hence the clamp.
        // acos covers [0, pi], so the sign of y picks the half turn: (0, -1, 0) has b = 0 and
        // azimuth 2 pi - pi/2 = 3 pi/2.
        const double b = std::max(-1.0, std::min(1.0, u[0] / std::sqrt(1.0 - u[2] * u[2])));
        az = u[1] >= 0.0 ? std::acos(b) : 2.0 * kSphPi - std::acos(b);
        polar = std::acos(u[2]);
    }
    double* o = out.data();
    o[0] = az;
    o[1] = polar;
}

void sphToCart(const Vector& s, Vector& u)
{
    sphRequireSize(s, 2);
    sphRequireSize(u, 3);
    const double s0 = s[0], s1 = s[1];
    double* o = u.data();
    o[0] = std::cos(s0) * std::sin(s1);
    o[1] = std::sin(s0) * std::sin(s1);
    o[2] = std::cos(s1);
}

void cartToSphParticular(const Vector& p, Vector& out)
{
    sphRequireSize(p, 3);
    sphRequireSize(out, 2);
    const double x = p[0], y = p[1], z = p[2];
    const double rho = std::sqrt(x * x + z * z);
    if (rho <= kSphEps) {
        if (y > 0.0) {
            out[0] = 0.0;
            out[1] = -kSphPi / 2.0;
        } else if (y < 0.0) {
            out[0] = 0.0;
            out[1] = kSphPi / 2.0;
        }
        return;
    }
    const double az = std::acos(z / rho);
    const double r = std::sqrt(x * x + y * y + z * z);
    double* o = out.data();
    // acos(z / rho) cannot tell +x from -x: (-1, 0, 0) has az = pi/2 and becomes 3 pi/2.
    o[0] = x >= 0.0 ? az : 2.0 * kSphPi - az;
    o[1] = -std::asin(y / r);
}

void sphToCartParticular(const Vector& s, Vector& u)
{
    sphRequireSize(s, 2);
    sphRequireSize(u, 3);
    const double s0 = s[0], s1 = s[1];
    double* o = u.data();
    o[0] = std::cos(s1) * std::sin(s0);
    o[1] = -std::sin(s1);
    o[2] = std::cos(s1) * std::cos(s0);
}

// Differentiates atan2(y, x) and acos(z / r) at the real length of p. For p = (3, 4, 0), a = 25,
// rho = 5 and h = 25, so the rows are (-0.16, 0.12, 0) and (0, 0, -0.2).
void computeJSph(const Vector& p, Matrix& J)
{
    sphRequireSize(p, 3);
    sphRequireBlock(J, 2, 3);
    const double x = p[0], y = p[1], z = p[2];
    double* j0 = J[0];
    double* j1 = J[1];
    // Near the z axis a and rho approach 0 and the quotients below lose their meaning. This branch
    // needs a non-zero z, as it takes 1 / z.
    if (std::fabs(x) <= kSphEps && std::fabs(y) <= kSphEps) {
        j0[0] = -kAxisSlope, j0[1] = kAxisSlope, j0[2] = 0.0;
        j1[0] = 1.0 / z, j1[1] = 1.0 / z, j1[2] = 0.0;
        return;
    }
    const double a = x * x + y * y, rho = std::sqrt(a), h = a + z * z;
    j0[0] = -y / a;
    j0[1] = x / a;
    j0[2] = 0.0;
    j1[0] = z * x / (h * rho);
    j1[1] = z * y / (h * rho);
    j1[2] = -rho / h;
}

// Derivative of sphToCart(s, u). At s = (0, pi/2), the +x direction, column 0 is (0, 1, 0) and
// column 1 is (0, 0, -1), up to rounding.
void computeJCart(const Vector& s, Matrix& J)
{
    sphRequireSize(s, 2);
    sphRequireBlock(J, 3, 2);
    const double c0 = std::cos(s[0]), s0 = std::sin(s[0]);
    const double c1 = std::cos(s[1]), s1 = std::sin(s[1]);
    double* j0 = J[0];
    double* j1 = J[1];
    double* j2 = J[2];
    j0[0] = -s1 * s0, j0[1] = c1 * c0;
    j1[0] = s1 * c0, j1[1] = s0 * c1;
    j2[0] = 0.0, j2[1] = -s1;
}

// -asin(y / r) equals acos(y / r) - pi/2, so the elevation row has the form of the polar row in
// computeJSph with y and z exchanged. On the axis y must be non-zero.
void computeJSphParticular(const Vector& p, Matrix& J)
{
    sphRequireSize(p, 3);
    sphRequireBlock(J, 2, 3);
    const double x = p[0], y = p[1], z = p[2];
    double* j0 = J[0];
    double* j1 = J[1];
    if (std::fabs(x) <= kSphEps && std::fabs(z) <= kSphEps) {
        j0[0] = kAxisSlope, j0[1] = 0.0, j0[2] = -kAxisSlope;
        j1[0] = 1.0 / y, j1[1] = 0.0, j1[2] = 1.0 / y;
        return;
    }
    const double a = x * x + z * z, rho = std::sqrt(a), h = a + y * y;
    j0[0] = z / a;
    j0[1] = 0.0;
    j0[2] = -x / a;
    j1[0] = y * x / (h * rho);
    j1[1] = -rho / h;
    j1[2] = z * y / (h * rho);
}

// At s = (0, 0), straight along +z, the columns are (1, 0, 0) and (0, -1, 0): raising the
// elevation turns the direction toward -y, as in sphToCartParticular.
void computeJCartParticular(const Vector& s, Matrix& J)
{
    sphRequireSize(s, 2);
    sphRequireBlock(J, 3, 2);
    const double c0 = std::cos(s[0]), s0 = std::sin(s[0]);
    const double c1 = std::cos(s[1]), s1 = std::sin(s[1]);
    double* j0 = J[0];
    double* j1 = J[1];
    double* j2 = J[2];
    j0[0] = c1 * c0, j0[1] = -s1 * s0;
    j1[0] = 0.0, j1[1] = -c1;
    j2[0] = -c1 * s0, j2[1] = -c0 * s1;
}
