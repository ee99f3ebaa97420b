/*
 * Checks point, line and plane geometry against hand-worked cases and against independent formulas
 * evaluated on pseudo-random input. Each randomised test builds its own seeded Draw, so its inputs
 * repeat from run to run and don't depend on test order. randomVector and generalLine turn those
 * draws into points, directions and two-plane lines, and planeResidual then measures how far a
 * point is from satisfying such a line. A 3D line is held as eight numbers, two planes of normal
 * then offset, with a point x on a plane when normal.x + offset is zero. Misuse is checked through
 * the exact MathError text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/Geometry.h"
#include "library/processing/math/LineUtils.h"
#include "library/processing/math/LinearAlgebra.h"
#include "library/processing/math/Sph.h"
#include "library/processing/math/tests/GeometryTestSupport.h"

using geomtest::Draw;
using geomtest::kPi;
using geomtest::mat;
using geomtest::maxAbsDiff;
using geomtest::raisesMathError;
using geomtest::vec;

namespace {

// Advances the caller's generator by n draws, so adding, removing or reordering calls in a test
// changes the inputs that follow. Components lie in [-range, range).
Vector randomVector(Draw& draw, int n, double range)
{
    Vector v(n);
    for (int i = 0; i < n; ++i) v[i] = draw(-range, range);
    return v;
}

// Residuals of x in both planes of a two-plane line.
double planeResidual(const Vector& l, const Vector& x)
{
    // The residuals are true distances only when the normals have unit length; for planes from
    // generalLine they are scaled by the normal's length.
    return std::fmax(std::fabs(l(0, 3).dot(x) + l[3]), std::fabs(l(4, 3).dot(x) + l[7]));
}

// A two-plane line through p with direction d, from two general (neither
// unit nor orthogonal) planes containing it.
Vector generalLine(Draw& draw, const Vector& p, const Vector& d)
{
    // Crossing d with a random vector gives a normal perpendicular to d, so the plane runs
    // parallel to the line. The extra factor keeps code under test from relying on unit normals.
    const Vector n1 = d.cross(randomVector(draw, 3, 1)) * draw(0.5, 3);
    const Vector n2 = d.cross(randomVector(draw, 3, 1)) * draw(0.5, 3);
    Vector l(8);
    l(0, n1);
    // With offset -n.p the expression n.x + offset vanishes at x = p. As the normal is also
    // perpendicular to d, it vanishes at p + t d for any t.
    l[3] = -n1.dot(p);
    l(4, n2);
    l[7] = -n2.dot(p);
    return l;
}

}  // namespace

TEST(GeometryTest, PointToLineDistanceFromPointAndDirection)
{
    // The offset from the line's point is (4, 3, 5). Its z part runs along the line and drops out,
    // leaving sqrt(16 + 9) = 5, whatever the length of the direction.
    EXPECT_DOUBLE_EQ(5.0, pointToLine3DDist(vec({1, 2, 0}), vec({0, 0, 3}), vec({5, 5, 5})));
    Draw draw(21);
    for (int k = 0; k < 20; ++k) {
        const Vector a = randomVector(draw, 3, 5), d = randomVector(draw, 3, 2);
        const Vector x = randomVector(draw, 3, 5);
        // Oracle: the minimum of |x - a - t d| over t, at t = (x - a).d / d.d.
        const double t = (x - a).dot(d) / d.dot(d);
        EXPECT_NEAR((x - a - t * d).length(), pointToLine3DDist(a, d, x), 1e-13);
    }
}

TEST(GeometryTest, PolarLine)
{
    double angle = 0, distance = 0;
    // The line x = 1 is vertical and gets the angle pi/2, so the angle is that of the line itself
    // and not of its normal. The point (3, 7) checked below is then 3 - 1 = 2 away.
    computePolarLine(vec({1, 1}), vec({1, 5}), angle, distance);
    EXPECT_DOUBLE_EQ(kPi / 2, angle);
    EXPECT_DOUBLE_EQ(-1.0, distance);
    EXPECT_DOUBLE_EQ(2.0, pointToPolarLineDist(kPi / 2, -1, vec({3, 7})));
    Draw draw(22);
    for (int k = 0; k < 20; ++k) {
        const Vector a = randomVector(draw, 2, 5), b = randomVector(draw, 2, 5);
        const Vector p = randomVector(draw, 2, 5);
        computePolarLine(a, b, angle, distance);
        // The bounds are strict because the random lines are not vertical; the vertical case above
        // gives exactly pi/2.
        EXPECT_GT(angle, -kPi / 2);
        EXPECT_LT(angle, kPi / 2);
        EXPECT_NEAR(0.0, pointToPolarLineDist(angle, distance, a), 1e-13);
        EXPECT_NEAR(0.0, pointToPolarLineDist(angle, distance, b), 1e-13);
        const Vector ab = b - a, ap = p - a;
        // The 2D cross product is the area of the parallelogram on ab and ap, and dividing by the
        // base |ab| leaves its height, the distance of p. The absolute value matches a distance
        // without sign.
        const double expected = std::fabs(ab[0] * ap[1] - ab[1] * ap[0]) / ab.length();
        EXPECT_NEAR(expected, pointToPolarLineDist(angle, distance, p), 1e-12);
    }
}

TEST(GeometryTest, PlaneLineIntersection)
{
    // The nines are a marker that neither call would produce, so it shows whether out was written.
    Vector out = vec({9, 9, 9});
    // The plane is z = 1, and the line goes straight down from (1, 1, 5), meeting it at (1, 1, 1).
    // Neither the normal nor the direction has unit length.
    EXPECT_TRUE(
        planLineIntersection(vec({0, 0, 1}), vec({0, 0, 2}), vec({1, 1, 5}), vec({0, 0, -3}), out));
    EXPECT_LT(maxAbsDiff(out, vec({1, 1, 1})), 1e-15);
    // The successful call has overwritten the marker, so it is set again. The direction (1, 0, 0)
    // is perpendicular to the normal, so there is no single crossing point; the function must
    // return false and leave out alone.
    out = vec({9, 9, 9});
    EXPECT_FALSE(
        planLineIntersection(vec({0, 0, 1}), vec({0, 0, 2}), vec({1, 1, 5}), vec({1, 0, 0}), out));
    EXPECT_EQ(vec({9, 9, 9}), out);
    Draw draw(23);
    for (int k = 0; k < 20; ++k) {
        const Vector q = randomVector(draw, 3, 5), n = randomVector(draw, 3, 2);
        const Vector a = randomVector(draw, 3, 5), d = randomVector(draw, 3, 2);
        ASSERT_TRUE(planLineIntersection(q, n, a, d, out));
        // Dividing by the normal's length turns the plane residual into a distance. With the next
        // check, this places the result on both the plane and the line, which fixes it uniquely.
        EXPECT_NEAR(0.0, n.dot(out - q) / n.length(), 1e-10);
        EXPECT_NEAR(0.0, pointToLine3DDist(a, d, out), 1e-10);
    }
}

TEST(LineUtilsTest, Lines2D)
{
    Vector out(2);
    // A 2D line is (a, b, c) with a x + b y + c = 0, so these two are x = 2 and y = 3.
    lineIntersection(vec({1, 0, -2}), vec({0, 1, -3}), out);
    EXPECT_EQ(vec({2, 3}), out);
    EXPECT_TRUE(raisesMathError(
        [&] {
            // The determinant of the normals is 1 * 2 - 1 * 2 = 0.
            lineIntersection(vec({1, 1, 0}), vec({2, 2, 5}), out);
        },
        "Lines are parallel"));
    EXPECT_TRUE(raisesMathError(
        [&] {
            // Parallel again, but with both first coefficients zero, so a test built on the ratio
            // of those coefficients would not do.
            lineIntersection(vec({0, 1, 0}), vec({0, 2, 1}), out);
        },
        "Lines are parallel"));
    // A degenerate second line is reported, not divided by zero.
    EXPECT_TRUE(raisesMathError(
        [&] {
            lineIntersection(vec({1, 1, 0}), vec({0, 0, 1}), out);
        },
        "Lines are parallel"));
    // out still holds the first result, so the three failing calls raised before writing to it.
    EXPECT_EQ(vec({2, 3}), out);

    Vector l(3);
    // The normal is the direction turned by a quarter turn and scaled to unit length: (2, 0) gives
    // (0, -1). The offset 2 then makes the residual zero at (1, 2).
    line2DFromPointAndDir(vec({1, 2}), vec({2, 0}), l);
    EXPECT_EQ(vec({0, -1, 2}), l);
    // The distance is signed: -0 + 2 = 2 below the line y = 2, and -4 + 2 = -2 above it.
    EXPECT_EQ(2.0, pointToLine2DDist(vec({5, 0}), l));
    EXPECT_EQ(-2.0, pointToLine2DDist(vec({5, 4}), l));
    // This normal has length 3, so the result is 6 / 3 = 2; the function has to normalise and
    // can't just return the residual.
    EXPECT_DOUBLE_EQ(2.0, pointToLine2DDist(vec({5, 0}), vec({0, -3, 6})));

    Draw draw(24);
    for (int k = 0; k < 20; ++k) {
        const Vector p = randomVector(draw, 2, 5), d = randomVector(draw, 2, 2);
        Vector l1(3), l2(3);
        line2DFromPointAndDir(p, d, l1);
        // The second direction is the first turned by 90 degrees. The two lines cross at right
        // angles in p, which keeps the intersection well conditioned for any draw.
        line2DFromPointAndDir(p, vec({-d[1], d[0]}), l2);
        lineIntersection(l1, l2, out);
        EXPECT_LT(maxAbsDiff(out, p), 1e-12);
        EXPECT_NEAR(0.0, pointToLine2DDist(p + 3.0 * d, l1), 1e-12);
        // Signed distance along the normal.
        EXPECT_NEAR(1.5, pointToLine2DDist(p + 1.5 * l1(0, 2), l1), 1e-12);
    }
}

TEST(LineUtilsTest, LineFromPointAndDirectionClosedForm)
{
    Vector l(8);
    // The line x = 1, y = 2 parallel to z becomes the planes y - 2 = 0 and -x + 1 = 0.
    line3DFromPointAndDir(vec({1, 2, 0}), vec({0, 0, 1}), l);
    EXPECT_EQ(vec({0, 1, 0, -2, -1, 0, 0, 1}), l);
    Vector pl(6);
    cartToPluckerLine3D(l, pl);
    // The moment comes first and the direction last: (1, 2, 0) x (0, 0, 1) = (2, -1, 0).
    EXPECT_EQ(vec({2, -1, 0, 0, 0, 1}), pl);
    Vector s(4);
    cartToSphericalLineCoords(l, s);
    // Both angles are zero for an axis along +z. The last two values are the dot products of the
    // plane normals with the point (1, 2, 0): (0, 1, 0) gives 2 and (-1, 0, 0) gives -1.
    EXPECT_LT(maxAbsDiff(s, vec({0, 0, 2, -1})), 1e-15);
    Vector back(8);
    sphericalToCartLineCoords(vec({0, 0, 2, -1}), back);
    EXPECT_LT(maxAbsDiff(back, l), 1e-15);
    Vector foot(3);
    projPointOnLine3D(vec({5, 5, 5}), l, foot);
    EXPECT_LT(maxAbsDiff(foot, vec({1, 2, 5})), 1e-15);
    EXPECT_DOUBLE_EQ(5.0, pointToLine3DDist(vec({5, 5, 5}), l));
}

TEST(LineUtilsTest, LineFromPointAndDirectionHasOrthonormalPlanes)
{
    Draw draw(25);
    for (int k = 0; k < 30; ++k) {
        const Vector p = randomVector(draw, 3, 5), d = randomVector(draw, 3, 2);
        Vector l(8);
        line3DFromPointAndDir(p, d, l);
        const Vector f = l(0, 3), g = l(4, 3);
        EXPECT_NEAR(1.0, f.length(), 1e-14);
        EXPECT_NEAR(1.0, g.length(), 1e-14);
        EXPECT_NEAR(0.0, f.dot(g), 1e-14);
        EXPECT_NEAR(0.0, f.dot(d), 1e-14);
        EXPECT_NEAR(0.0, g.dot(d), 1e-14);
        EXPECT_LT(planeResidual(l, p), 1e-13);
        // Two distinct points on both planes fix the whole line. The unit normals checked above
        // make these residuals real distances.
        EXPECT_LT(planeResidual(l, p + 2.5 * d), 1e-12);
    }
}

TEST(LineUtilsTest, ProjectionOnGeneralTwoPlaneLine)
{
    Draw draw(26);
    for (int k = 0; k < 30; ++k) {
        const Vector p = randomVector(draw, 3, 5), d = randomVector(draw, 3, 2);
        const Vector l = generalLine(draw, p, d);
        const Vector x = randomVector(draw, 3, 5);
        Vector foot(3);
        projPointOnLine3D(x, l, foot);
        EXPECT_LT(planeResidual(l, foot), 1e-11);
        // A foot that lies on the line and whose offset from x is perpendicular to d can only be
        // the nearest point, so these two checks define the projection without a reference
        // formula.
        EXPECT_NEAR(0.0, (x - foot).dot(d), 1e-11);
        // The two overloads take the point in different places: last after a point and direction,
        // first before a two-plane line.
        EXPECT_NEAR(pointToLine3DDist(p, d, x), pointToLine3DDist(x, l), 1e-11);
    }
}

TEST(LineUtilsTest, PluckerCoordinatesOfGeneralLine)
{
    Draw draw(27);
    for (int k = 0; k < 30; ++k) {
        const Vector p = randomVector(draw, 3, 5), d = randomVector(draw, 3, 2);
        const Vector l = generalLine(draw, p, d);
        Vector pl(6);
        cartToPluckerLine3D(l, pl);
        const Vector m = pl(0, 3), u = pl(3, 3);
        const Vector n1 = l(0, 3) / l(0, 3).length(), n2 = l(4, 3) / l(4, 3).length();
        // The direction is not scaled to unit length: it keeps the length of the cross product of
        // the unit normals, the sine of the angle between the planes.
        EXPECT_NEAR(n1.cross(n2).length(), u.length(), 1e-14);
        EXPECT_NEAR(0.0, u.cross(d).length(), 1e-12);
        EXPECT_LT(maxAbsDiff(m, p.cross(u)), 1e-12);
        // Sliding along the line adds a multiple of d x u, which is zero, so the moment must not
        // depend on the point chosen.
        EXPECT_LT(maxAbsDiff(m, (p + 1.7 * d).cross(u)), 1e-12);
    }
}

TEST(LineUtilsTest, DirectionBasisIsThatOfTheSvd)
{
    // Away from d0 = 0 the installed LAPACK's full SVD of the row (d) is an
    // independent oracle; the basis is orthonormal with e1 x e2 = sign(d0) d.
    Draw draw(28);
    for (int k = 0; k < 30; ++k) {
        Vector d = randomVector(draw, 3, 1);
        Vector e1(3), e2(3);
        spaceDirBasis(d, e1, e2);
        Matrix U(1, 1), V(3, 3);
        Vector S(1);
        // For a 1 x 3 row, column 0 of V lies along d and columns 1 and 2 span the plane
        // perpendicular to it. Comparing the columns directly also fixes their signs, which
        // orthogonality alone would not.
        ASSERT_TRUE(fullSvd(Matrix(d.data(), 1, 3), U, S, V));
        EXPECT_LT(maxAbsDiff(e1, V.getColVector(1)), 1e-14);
        EXPECT_LT(maxAbsDiff(e2, V.getColVector(2)), 1e-14);
        const double sigma = d[0] >= 0 ? 1 : -1;
        EXPECT_LT(maxAbsDiff(e1.cross(e2), sigma * d / d.length()), 1e-14);
        EXPECT_NEAR(0.0, e1.dot(d), 1e-15);
        EXPECT_NEAR(0.0, e2.dot(d), 1e-15);
    }
    // At d0 = 0 the tie counts as positive, as in reference LAPACK.
    struct Case {
        Vector d, e1, e2;
    };
    // Each expected pair satisfies e1 x e2 = d / |d|, except for (-2, 0, 0), where the negative
    // first component flips the product to (1, 0, 0).
    const Case cases[] = {
        {vec({1, 0, 0}), vec({0, 1, 0}), vec({0, 0, 1})},
        {vec({-2, 0, 0}), vec({0, 1, 0}), vec({0, 0, 1})},
        {vec({0, 0, 1}), vec({0, 1, 0}), vec({-1, 0, 0})},
        {vec({0, -1, 0}), vec({1, 0, 0}), vec({0, 0, 1})},
    };
    for (const auto& c : cases) {
        Vector e1(3), e2(3);
        spaceDirBasis(c.d, e1, e2);
        EXPECT_EQ(c.e1, e1);
        EXPECT_EQ(c.e2, e2);
    }
}

TEST(LineUtilsTest, SphericalCoordinatesRoundTrip)
{
    Draw draw(29);
    for (int k = 0; k < 30; ++k) {
        const Vector p = randomVector(draw, 3, 5), d = randomVector(draw, 3, 2);
        const Vector l = generalLine(draw, p, d);
        Vector s(4), back(8);
        cartToSphericalLineCoords(l, s);
        // The angles are those of the direction N1 x N2.
        Vector angles(2);
        // The order of the normals matters, since swapping the planes would reverse the axis and
        // change the angles. The product's length does not affect them.
        const Vector axis = l(0, 3).cross(l(4, 3));
        cartToSph(axis, angles);
        EXPECT_LT(maxAbsDiff(s(0, 2), angles), 1e-12);
        // The rebuilt planes generally differ from the original two even though they describe the
        // same line, so points and directions are compared instead of coefficients.
        sphericalToCartLineCoords(s, back);
        // The same set of points: both points of the original line lie on it
        // and its direction is the line's.
        EXPECT_LT(planeResidual(back, p), 1e-11);
        EXPECT_LT(planeResidual(back, p + 3.0 * d), 1e-11);
        EXPECT_NEAR(0.0, back(0, 3).dot(d), 1e-12);
        EXPECT_NEAR(0.0, back(4, 3).dot(d), 1e-12);
        // s[2] is the dot product of the first rebuilt normal with a point of the line, and
        // lineDirOffset returns the negative of that product, hence the factor -1.
        EXPECT_NEAR(-1.0 * lineDirOffset(l, back(0, 3)), s[2], 1e-11);
    }
}

TEST(LineUtilsTest, LineOffsetAlongNormalSpan)
{
    const Vector l = vec({0, 1, 0, -2, -1, 0, 0, 1});
    // -s.p for any point p = (1, 2, z) of the line.
    EXPECT_NEAR(-2.0, lineDirOffset(l, vec({0, 1, 0})), 1e-15);
    // The vector is used as given, without normalising: (1, 1, 0).(1, 2, z) = 3. As it is
    // perpendicular to the line, z has no influence.
    EXPECT_NEAR(-3.0, lineDirOffset(l, vec({1, 1, 0})), 1e-15);
    // Zero or parallel normals are reported before the solve.
    EXPECT_TRUE(raisesMathError(
        [&] {
            lineDirOffset(vec({0, 2, 0, 1, 0, -4, 0, 3}), vec({1, 0, 0}));
        },
        "Invalid line 3D params, parallel plan normals"));
}

TEST(LineUtilsTest, LineProjectionMatrix)
{
    Matrix m(3, 6);
    // With P = [I | 0] the image line is just the moment of the 3D line, so the matrix picks out
    // the first three coordinates and ignores the direction.
    pluckerLine3DMatProj(mat(3, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}), m);
    EXPECT_EQ(mat(3, 6, {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}), m);
    Draw draw(30);
    for (int k = 0; k < 20; ++k) {
        Matrix P(3, 4);
        for (int i = 0; i < 12; ++i) P.data()[i] = draw(-3, 3);
        const Vector x1 = randomVector(draw, 3, 5), x2 = randomVector(draw, 3, 5);
        const Vector u = x2 - x1, moment = x1.cross(u);
        Vector line(6);
        line(0, moment);
        line(3, u);
        pluckerLine3DMatProj(P, m);
        // The cross product of two projected points in homogeneous form is the image line through
        // them. The check below demands equality in scale and sign, not just the same line.
        const Vector h1 = P * vec({x1[0], x1[1], x1[2], 1}), h2 = P * vec({x2[0], x2[1], x2[2], 1});
        EXPECT_LT(maxAbsDiff(m * line, h1.cross(h2)), 1e-11);
    }
}

TEST(LineUtilsTest, MisuseRaises)
{
    // The vectors are named after their sizes, and the cases expecting a null-vector message rely
    // on these being filled with zeros. v3 is both input and output in several cases, so the calls
    // must raise before writing or later cases would see other data.
    Vector v1(1), v2(2), v3 = vec({1, 0, 0}), v4(4), v6(6), v8(8), zero3(3);
    const Vector line = vec({0, 1, 0, -2, -1, 0, 0, 1});
    // The first plane has a zero normal and the second a valid one.
    const Vector nullNormal = vec({0, 0, 0, 1, 1, 0, 0, 0});
    // The normals (0, 2, 0) and (0, -4, 0) point in opposite directions, which counts as parallel.
    const Vector parallel = vec({0, 2, 0, 1, 0, -4, 0, 3});
    Matrix p34(3, 4), m36(3, 6), m33(3, 3);
    double a = 0, b = 0;
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { pointToLine3DDist(v2, v3, v3); }, "Invalid Line vector size"},
        {[&] { pointToLine3DDist(v3, v4, v3); }, "Invalid Line vector size"},
        {[&] { pointToLine3DDist(v3, v3, v2); }, "Invalid Point vector size"},
        {[&] { pointToLine3DDist(v3, zero3, v3); },
         "Invalid Line direction vector, should not be null"},
        {[&] { computePolarLine(v3, v2, a, b); }, "Invalid vector size"},
        {[&] { pointToPolarLineDist(0, 0, v1); }, "Invalid vector size"},
        {[&] { planLineIntersection(v2, v3, v3, v3, v3); }, "Invalid Plan vector size"},
        {[&] { planLineIntersection(v3, v3, v3, v4, v3); }, "Invalid Line vector size"},
        {[&] { planLineIntersection(v3, v3, v3, v3, v2); }, "Invalid Point vector size"},
        {[&] { planLineIntersection(v3, zero3, v3, v3, v3); },
         "Invalid plan normal vector, should not be null"},
        {[&] { planLineIntersection(v3, v3, v3, zero3, v3); },
         "Invalid line direction vector, should not be null"},
        {[&] { lineIntersection(v3, v2, v2); }, "Invalid parameter size"},
        {[&] { lineIntersection(v3, v3, v3); }, "Invalid parameter size"},
        {[&] { line2DFromPointAndDir(v3, v2, v3); }, "Invalid point 2D vector size"},
        {[&] { line2DFromPointAndDir(v2, v3, v3); }, "Invalid line director vector size"},
        {[&] {
             // The direction is valid here, so the output size is the only error; v2 as direction
             // would be null as well.
             line2DFromPointAndDir(v2, vec({1, 0}), v2);
         },
         "Invalid line params vector size"},
        {[&] { line2DFromPointAndDir(v2, v2, v3); },
         "Invalid director vector norm, should not be null"},
        {[&] { pointToLine2DDist(v3, v3); }, "Invalid point 2D vector size"},
        {[&] { pointToLine2DDist(v2, v2); }, "Invalid line params vector size"},
        {[&] {
             pointToLine2DDist(v2, vec({0, 0, 1}));
         },
         "Invalid line 2D params, null normal"},
        {[&] { line3DFromPointAndDir(v2, v3, v8); }, "Invalid point 3D vector size"},
        {[&] { line3DFromPointAndDir(v3, v2, v8); }, "Invalid line director vector size"},
        {[&] { line3DFromPointAndDir(v3, v3, v6); }, "Invalid line params vector size"},
        {[&] { line3DFromPointAndDir(v3, zero3, v8); },
         "Invalid director vector norm, should not be null"},
        {[&] { projPointOnLine3D(v4, line, v3); }, "Invalid point 3D vector size"},
        {[&] { projPointOnLine3D(v3, v6, v3); }, "Invalid line params vector size"},
        {[&] { projPointOnLine3D(v3, line, v2); }, "Invalid proj point 3D vector size"},
        {[&] { projPointOnLine3D(v3, nullNormal, v3); },
         "Invalid line 3D params, null plan normal"},
        {[&] { projPointOnLine3D(v3, parallel, v3); },
         "Invalid line 3D params, parallel plan normals"},
        {[&] { pointToLine3DDist(v3, parallel); }, "Invalid line 3D params, parallel plan normals"},
        {[&] { pointToLine3DDist(v2, line); }, "Invalid point 3D vector size"},
        {[&] { cartToPluckerLine3D(v4, v6); }, "Invalid line cartesian params vector size"},
        {[&] { cartToPluckerLine3D(line, v8); }, "Invalid line plucker params vector size"},
        {[&] { cartToPluckerLine3D(nullNormal, v6); },
         "Invalid line 3D cartesian params, null plan normal"},
        {[&] { cartToPluckerLine3D(parallel, v6); },
         "Invalid line 3D params, parallel plan normals"},
        {[&] { spaceDirBasis(v2, v3, v3); }, "Invalid space direction vector size"},
        {[&] { spaceDirBasis(v3, v3, v4); }, "Invalid space direction vector size"},
        {[&] { spaceDirBasis(zero3, v3, v3); },
         "Invalid space direction vector norm, should not be null"},
        {[&] { lineDirOffset(v6, v3); }, "Invalid line cartesian params vector size"},
        {[&] { lineDirOffset(line, v2); }, "Invalid space direction vector size"},
        {[&] { lineDirOffset(line, zero3); },
         "Invalid space direction vector norm, should not be null"},
        {[&] { lineDirOffset(nullNormal, v3); },
         "Invalid line 3D cartesian params, null plan normal"},
        {[&] { cartToSphericalLineCoords(v6, v4); }, "Invalid line cartesian params vector size"},
        {[&] { cartToSphericalLineCoords(line, v3); }, "Invalid line spherical params vector size"},
        {[&] { cartToSphericalLineCoords(nullNormal, v4); },
         "Invalid line 3D cartesian params, null plan normal"},
        {[&] { cartToSphericalLineCoords(parallel, v4); },
         "Invalid line 3D params, parallel plan normals"},
        {[&] { sphericalToCartLineCoords(v4, v6); }, "Invalid line cartesian params vector size"},
        {[&] { sphericalToCartLineCoords(v3, v8); }, "Invalid line spherical params vector size"},
        {[&] { pluckerLine3DMatProj(m33, m36); }, "Invalid pt3D projection matrix size"},
        {[&] { pluckerLine3DMatProj(p34, m33); }, "Invalid line3D projection matrix size"},
    };
    // The expected text is printed on failure to narrow down the case, though several cases share
    // the same message.
    for (const auto& c : cases) EXPECT_TRUE(raisesMathError(c.first, c.second)) << c.second;
}
