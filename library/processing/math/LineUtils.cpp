/*
 * Builds, converts and measures 2D and 3D lines. The public functions check vector sizes, do their
 * 3D arithmetic on LineV3 values, and write results through store or by element. Projection and
 * Pluecker conversion start from normalisedPlanes, which also rejects degenerate lines for the
 * spherical path. Both spherical conversions depend on spaceDirBasis giving the same basis for the
 * same direction; changing it would change the meaning of stored offsets.
 */
#include "library/processing/math/LineUtils.h"

#include <cmath>

#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/MathError.h"
#include "library/processing/math/Sph.h"

namespace {

const char* const badLineSize = "Invalid line params vector size";
const char* const badCartLineSize = "Invalid line cartesian params vector size";
const char* const badSphLineSize = "Invalid line spherical params vector size";
const char* const badDirSize = "Invalid space direction vector size";
const char* const nullDir = "Invalid space direction vector norm, should not be null";
const char* const parallelNormals = "Invalid line 3D params, parallel plan normals";
const char* const nullCartNormal = "Invalid line 3D cartesian params, null plan normal";

// Held by value, so a result is complete before store writes it.
struct LineV3 {
    double x, y, z;
};

// For a two-plane line, first is 0 for the first normal and 4 for the second; the offsets sit at 3
// and 7.
LineV3 lineV3Of(const Vector& v, int first = 0)
{
    return LineV3{v[first], v[first + 1], v[first + 2]};
}

double lineUtilsDot(const LineV3& a, const LineV3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double lineUtilsNorm(const LineV3& a)
{
    return std::sqrt(lineUtilsDot(a, a));
}

LineV3 lineUtilsScaled(const LineV3& a, double s)
{
    return LineV3{a.x * s, a.y * s, a.z * s};
}

LineV3 plus(const LineV3& a, const LineV3& b)
{
    return LineV3{a.x + b.x, a.y + b.y, a.z + b.z};
}

LineV3 lineUtilsMinus(const LineV3& a, const LineV3& b)
{
    return LineV3{a.x - b.x, a.y - b.y, a.z - b.z};
}

LineV3 lineUtilsCross(const LineV3& a, const LineV3& b)
{
    return LineV3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The caller must have checked that out holds at least first + 3 elements.
void store(const LineV3& a, Vector& out, int first = 0)
{
    double* p = out.data() + first;
    p[0] = a.x;
    p[1] = a.y;
    p[2] = a.z;
}

// The two planes of a two-plane line, normalised: n_i . x + g_i = 0.
struct Planes {
    LineV3 n1, n2;
    double g1, g2;
    LineV3 axis;  // n1 x n2
};

// Raises nullNormal for a zero normal and the parallel-normals error.
Planes normalisedPlanes(const Vector& l, const char* nullNormal)
{
    const LineV3 N1 = lineV3Of(l, 0), N2 = lineV3Of(l, 4);
    const double l1 = lineUtilsNorm(N1), l2 = lineUtilsNorm(N2);
    if (l1 == 0.0 || l2 == 0.0) MATH_THROW(nullNormal);
    Planes p;
    p.n1 = lineUtilsScaled(N1, 1.0 / l1);
    p.n2 = lineUtilsScaled(N2, 1.0 / l2);
    // Dividing the offset by the same length as the normal leaves the plane unchanged: (0, 0, 2)
    // with offset -6 becomes (0, 0, 1) with -3, still z = 3.
    p.g1 = l[3] / l1;
    p.g2 = l[7] / l2;
    p.axis = lineUtilsCross(p.n1, p.n2);
    if (p.axis.x == 0.0 && p.axis.y == 0.0 && p.axis.z == 0.0) MATH_THROW(parallelNormals);
    return p;
}

// Checks shared by the functions that take an unnormalised two-plane line.
void checkCartLine(const Vector& l)
{
    // The planes are dropped; the call is made for the errors it raises.
    normalisedPlanes(l, nullCartNormal);
}

// Moves x by the one step normal to the axis that cancels both signed plane distances d1 and d2.
// The two divisions by w, the sine of the angle between the planes, correct for normals that are
// not orthogonal. For the planes x = 1 and y = 2 and the point (4, 6, 5), d1 = 3, d2 = 4 and v =
// (4, -3, 0), so the step is (-3, -4, 0) and the foot is (1, 2, 5).
LineV3 projection(const LineV3& x, const Planes& p)
{
    const double w = lineUtilsNorm(p.axis);
    const LineV3 u = lineUtilsScaled(p.axis, 1.0 / w);
    const double d1 = lineUtilsDot(x, p.n1) + p.g1;
    const double d2 = lineUtilsDot(x, p.n2) + p.g2;
    const LineV3 v = lineUtilsScaled(
        lineUtilsMinus(lineUtilsScaled(p.n1, d2), lineUtilsScaled(p.n2, d1)), 1.0 / w);
    return plus(x, lineUtilsCross(v, u));
}

}  // namespace

void lineIntersection(const Vector& l1, const Vector& l2, Vector& out)
{
    if (l1.getSize() != 3 || l2.getSize() != 3 || out.getSize() != 2)
        MATH_THROW("Invalid parameter size");
    const double a1 = l1[0], b1 = l1[1], c1 = l1[2];
    const double a2 = l2[0], b2 = l2[1], c2 = l2[2];
    const double q = a1 * b2 - a2 * b1;
    // The exact zero of q also covers the cases the ratio test cannot see
    // (a zero a2 or b2 with the other line's coefficients proportional).
    if ((a1 == 0.0 && a2 == 0.0) || (b1 == 0.0 && b2 == 0.0) ||
        (a2 != 0.0 && b2 != 0.0 && b1 / b2 == a1 / a2) || q == 0.0)
        MATH_THROW("Lines are parallel");
    // Cramer's rule. For x = 1 as (1, 0, -1) and y = 2 as (0, 1, -2), q = 1 and the result is (1,
    // 2).
    out[0] = (b1 * c2 - b2 * c1) / q;
    out[1] = (c1 * a2 - c2 * a1) / q;
}

void line2DFromPointAndDir(const Vector& p, const Vector& d, Vector& l)
{
    if (p.getSize() != 2) MATH_THROW("Invalid point 2D vector size");
    if (d.getSize() != 2) MATH_THROW("Invalid line director vector size");
    if (l.getSize() != 3) MATH_THROW(badLineSize);
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    if (len == 0.0) MATH_THROW("Invalid director vector norm, should not be null");
    // For p = (5, 3) and d = (2, 0), this gives (0, -1, 3), the line y = 3.
    const double a = d[1] / len, b = -d[0] / len;
    const double c = -(a * p[0] + b * p[1]);
    l[0] = a;
    l[1] = b;
    l[2] = c;
}

double pointToLine2DDist(const Vector& p, const Vector& l)
{
    if (p.getSize() != 2) MATH_THROW("Invalid point 2D vector size");
    if (l.getSize() != 3) MATH_THROW(badLineSize);
    const double w = std::sqrt(l[0] * l[0] + l[1] * l[1]);
    if (w == 0.0) MATH_THROW("Invalid line 2D params, null normal");
    // Dividing by the normal's length lets l have any scale: (0, 2, -6) and the point (1, 5) give
    // (10 - 6) / 2 = 2.
    return (l[0] * p[0] + l[1] * p[1] + l[2]) / w;
}

void line3DFromPointAndDir(const Vector& p, const Vector& d, Vector& l)
{
    if (p.getSize() != 3) MATH_THROW("Invalid point 3D vector size");
    if (d.getSize() != 3) MATH_THROW("Invalid line director vector size");
    if (l.getSize() != 8) MATH_THROW(badLineSize);
    const LineV3 dir = lineV3Of(d);
    const double len = lineUtilsNorm(dir);
    if (len == 0.0) MATH_THROW("Invalid director vector norm, should not be null");
    const LineV3 u = lineUtilsScaled(dir, 1.0 / len);
    // Auxiliary axis: the coordinate axis least aligned with the direction.
    const double ax = std::fabs(u.x), ay = std::fabs(u.y), az = std::fabs(u.z);
    // The smallest component of a unit vector is at most 1 / sqrt(3), so the cross product below
    // has a length of at least about 0.816 and can be normalised without trouble. A fixed axis
    // would fail for a line along it.
    LineV3 e{0, 0, 0};
    if (ax > az && ay > az)
        e.z = 1.0;
    else if (ax > ay)
        e.y = 1.0;
    else
        e.x = 1.0;
    LineV3 f = lineUtilsCross(u, e);
    f = lineUtilsScaled(f, 1.0 / lineUtilsNorm(f));
    // Already unit length, because u and f are unit and orthogonal.
    const LineV3 g = lineUtilsCross(u, f);
    const LineV3 point = lineV3Of(p);
    store(f, l, 0);
    // This offset puts p on the plane; the second plane gets its own the same way, so the two meet
    // in the line through p.
    l[3] = -lineUtilsDot(f, point);
    store(g, l, 4);
    l[7] = -lineUtilsDot(g, point);
}

void projPointOnLine3D(const Vector& x, const Vector& l, Vector& out)
{
    if (x.getSize() != 3) MATH_THROW("Invalid point 3D vector size");
    if (l.getSize() != 8) MATH_THROW(badLineSize);
    if (out.getSize() != 3) MATH_THROW("Invalid proj point 3D vector size");
    const Planes planes = normalisedPlanes(l, "Invalid line 3D params, null plan normal");
    // The foot is fully computed before it is stored, so x and out may be the same vector.
    store(projection(lineV3Of(x), planes), out);
}

double pointToLine3DDist(const Vector& x, const Vector& l)
{
    // projPointOnLine3D checks the sizes and the line. Unlike the 2D distance, the result has no
    // sign.
    Vector foot(3, Vector::ZERO);
    projPointOnLine3D(x, l, foot);
    return lineUtilsNorm(lineUtilsMinus(lineV3Of(x), lineV3Of(foot)));
}

void cartToPluckerLine3D(const Vector& l, Vector& out)
{
    if (l.getSize() != 8) MATH_THROW(badCartLineSize);
    if (out.getSize() != 6) MATH_THROW("Invalid line plucker params vector size");
    const Planes p = normalisedPlanes(l, nullCartNormal);
    // For p on the line, p x (n1 x n2) = n1 (n2 . p) - n2 (n1 . p) = g1 n2 - g2 n1. The planes x =
    // 1 and y = 2 give the moment (2, -1, 0) and the direction (0, 0, 1).
    store(lineUtilsMinus(lineUtilsScaled(p.n2, p.g1), lineUtilsScaled(p.n1, p.g2)), out, 0);
    store(p.axis, out, 3);
}

void spaceDirBasis(const Vector& d, Vector& e1, Vector& e2)
{
    if (d.getSize() != 3 || e1.getSize() != 3 || e2.getSize() != 3) MATH_THROW(badDirSize);
    const LineV3 dir = lineV3Of(d);
    const double len = lineUtilsNorm(dir);
    if (len == 0.0) MATH_THROW(nullDir);
    // Columns 1 and 2 of the Householder reflection that reference LAPACK
    // builds for the full SVD of the row d / |d| (beta = -sign(d0), with
    // sign(0) = +1). Written out so that the basis, and so the meaning of the
    // spherical line offsets, does not depend on how an optimised LAPACK
    // breaks the tie at d0 = 0.
    const LineV3 u = lineUtilsScaled(dir, 1.0 / len);
    const double sigma = u.x >= 0.0 ? 1.0 : -1.0;
    // Lies between 1 and 2 up to rounding, so the divisions below are well conditioned for every
    // direction. For d = (0, 0, 1), e1 = (0, 1, 0) and e2 = (-1, 0, 0).
    const double k = 1.0 + std::fabs(u.x);
    store(LineV3{-sigma * u.y, 1.0 - u.y * u.y / k, -u.y * u.z / k}, e1);
    store(LineV3{-sigma * u.z, -u.y * u.z / k, 1.0 - u.z * u.z / k}, e2);
}

double lineDirOffset(const Vector& l, const Vector& s)
{
    if (l.getSize() != 8) MATH_THROW(badCartLineSize);
    if (s.getSize() != 3) MATH_THROW(badDirSize);
    if (lineUtilsNorm(lineV3Of(s)) == 0.0) MATH_THROW(nullDir);
    checkCartLine(l);
    Matrix A(3, 2, Matrix::NO_INIT);
    // The normals go in unscaled because the sum at the end uses the unscaled offsets: doubling a
    // plane halves its x and doubles its h, which cancels.
    for (int i = 0; i < 3; ++i) {
        A[i][0] = l[i];
        A[i][1] = l[4 + i];
    }
    Vector x(2, Vector::ZERO);
    unsigned int rank = 0;
    double cond = 0.0;
    // A failed SVD leaves the rank at 0.
    svdSolve(A, s, x, rank, cond, -1.0);
    // checkCartLine refuses exactly parallel normals; this test also stops those that are
    // dependent within the solver's tolerance.
    if (rank != 2)
        MATH_THROW("Invalid space direction vector, should not be colinear to line direction");
    return x[0] * l[3] + x[1] * l[7];
}

void cartToSphericalLineCoords(const Vector& l, Vector& s)
{
    if (l.getSize() != 8) MATH_THROW(badCartLineSize);
    if (s.getSize() != 4) MATH_THROW(badSphLineSize);
    checkCartLine(l);
    const LineV3 axis = lineUtilsCross(lineV3Of(l, 0), lineV3Of(l, 4));
    Vector d(3, Vector::NO_INIT);
    store(lineUtilsScaled(axis, 1.0 / lineUtilsNorm(axis)), d);
    Vector angles(2, Vector::ZERO);
    cartToSph(d, angles);
    Vector e1(3, Vector::ZERO), e2(3, Vector::ZERO);
    spaceDirBasis(d, e1, e2);
    // lineDirOffset returns -e . p, so the sign is turned to store e . p. The planes x = 1 and y =
    // 2 give d = (0, 0, 1), o1 = 2 and o2 = -1.
    const double o1 = -lineDirOffset(l, e1);
    const double o2 = -lineDirOffset(l, e2);
    s[0] = angles[0];
    s[1] = angles[1];
    s[2] = o1;
    s[3] = o2;
}

void sphericalToCartLineCoords(const Vector& s, Vector& l)
{
    if (l.getSize() != 8) MATH_THROW(badCartLineSize);
    if (s.getSize() != 4) MATH_THROW(badSphLineSize);
    Vector d(3, Vector::ZERO);
    sphToCart(s(0, 2), d);
    Vector e1(3, Vector::ZERO), e2(3, Vector::ZERO);
    spaceDirBasis(d, e1, e2);
    const double o1 = s[2], o2 = s[3];
    // The basis vectors become the plane normals. Their cross product is d when the first
    // component of d is at least 0 and -d otherwise, which is how the orientation can flip. With
    // o1 = 2 and o2 = -1 from the example above, the planes are y - 2 = 0 and -x + 1 = 0.
    store(lineV3Of(e1), l, 0);
    l[3] = -o1;
    store(lineV3Of(e2), l, 4);
    l[7] = -o2;
}

void pluckerLine3DMatProj(const Matrix& p, Matrix& m)
{
    if (p.getRow() != 3 || p.getCol() != 4) MATH_THROW("Invalid pt3D projection matrix size");
    if (m.getRow() != 3 || m.getCol() != 6) MATH_THROW("Invalid line3D projection matrix size");
    LineV3 A[3];
    double t[3];
    for (int i = 0; i < 3; ++i) {
        A[i] = LineV3{p[i][0], p[i][1], p[i][2]};
        t[i] = p[i][3];
    }
    for (int i = 0; i < 3; ++i) {
        // Cyclic row pairs (1, 2), (2, 0), (0, 1) match the component order of a cross product, so
        // no row needs a sign change.
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const LineV3 c = lineUtilsCross(A[j], A[k]);
        // Despite its name, this part multiplies the line's direction u, while c multiplies its
        // moment m. With P = [I | 0] it is zero and the image line is simply m.
        const LineV3 moment =
            lineUtilsMinus(lineUtilsScaled(A[k], t[j]), lineUtilsScaled(A[j], t[k]));
        double* row = m[i];
        row[0] = c.x;
        row[1] = c.y;
        row[2] = c.z;
        row[3] = moment.x;
        row[4] = moment.y;
        row[5] = moment.z;
    }
}
