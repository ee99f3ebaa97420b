/*
 * Checks the conversions between Cartesian points and spherical angles, and their Jacobians,
 * against hand-worked values, round trips and finite differences. Small wrappers turn the calls
 * that fill an output argument into functions returning a vector, so the same function can be used
 * in a round trip and passed to the numeric differentiator. Random inputs come from fixed seeds,
 * so each run sees the same points. The general form measures its second angle from the z axis,
 * while the particular form has its poles on the y axis.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/Sph.h"
#include "library/processing/math/tests/GeometryTestSupport.h"

using geomtest::Draw;
using geomtest::kPi;
using geomtest::mat;
using geomtest::maxAbsDiff;
using geomtest::raisesMathError;
using geomtest::vec;

namespace {

Vector directionAngles(const Vector& p)
{
    return testsupport::outputOf(cartToSph, p, 2);
}

Vector particularAngles(const Vector& p)
{
    return testsupport::outputOf(cartToSphParticular, p, 2);
}

Vector unitFromAngles(const Vector& s)
{
    return testsupport::outputOf(sphToCart, s, 3);
}

Vector unitFromParticular(const Vector& s)
{
    return testsupport::outputOf(sphToCartParticular, s, 3);
}

// Central differences of f at x, one column per input.
template <class F>
Matrix numericJacobian(F f, const Vector& x, int outputs)
{
    const double h = 1e-6;
    // One row per output and one column per input, the layout the analytic Jacobians are compared
    // in.
    Matrix J(outputs, x.getSize());
    for (int j = 0; j < x.getSize(); ++j) {
        Vector xp = x, xm = x;
        xp[j] += h;
        xm[j] -= h;
        // The truncation error shrinks with h squared and the rounding error grows with 1/h, so
        // both stay well below the 1e-7 and 1e-8 tolerances used by the callers.
        const Vector d = (f(xp) - f(xm)) / (2 * h);
        for (int i = 0; i < outputs; ++i) J[i][j] = d[i];
    }
    return J;
}

}  // namespace

TEST(SphTest, ScalarFormClosedForms)
{
    struct Case {
        double x, y, z, rho, az, polar;
    };
    // The origin must give zeros and not the NaN of z / rho. Azimuth is signed here: (0, -3, 0)
    // gives -pi/2, where the two-angle form gives 3 pi/2.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0},       {-1, 0, 0, 1, kPi, kPi / 2},
        {2, 0, 0, 2, 0, kPi / 2}, {0, -3, 0, 3, -kPi / 2, kPi / 2},
        {0, 0, -2, 2, 0, kPi},    {1, 1, 0, std::sqrt(2.0), kPi / 4, kPi / 2},
    };
    for (const auto& c : cases) {
        double rho, az, polar;
        cartToSph(c.x, c.y, c.z, rho, az, polar);
        EXPECT_DOUBLE_EQ(c.rho, rho);
        EXPECT_DOUBLE_EQ(c.az, az);
        EXPECT_DOUBLE_EQ(c.polar, polar);
    }
}

TEST(SphTest, VectorFormsRoundTrip)
{
    Draw draw(11);
    for (int k = 0; k < 50; ++k) {
        const Vector p = vec({draw(-5, 5), draw(-5, 5), draw(-5, 5)});
        const Vector s = cartToSph(p);
        EXPECT_LT(maxAbsDiff(sphToCart(s), p), 1e-14);
        // The half-open range leaves one azimuth for the negative x axis, +pi.
        EXPECT_GT(s[1], -kPi);
        EXPECT_LE(s[1], kPi);
    }
    EXPECT_TRUE(
        raisesMathError([] { cartToSph(Vector(2)); }, "Invalid cartesian params vector size"));
    EXPECT_TRUE(
        raisesMathError([] { sphToCart(Vector(4)); }, "Invalid cartesian params vector size"));
}

TEST(SphTest, DirectionFormClosedForms)
{
    struct Case {
        Vector p, angles;
    };
    // Azimuth runs from 0 to 2 pi in this form, so (0, -1, 0) gives -pi/2 + 2 pi = 3 pi/2. On the
    // z axis azimuth is 0, and the zero vector has the fixed answer (pi/2, pi/2).
    const Case cases[] = {
        {vec({0, 0, 5}), vec({0, 0})},
        {vec({0, 0, -2}), vec({0, kPi})},
        {vec({0, -1, 0}), vec({3 * kPi / 2, kPi / 2})},
        {vec({0, 0, 0}), vec({kPi / 2, kPi / 2})},
        {vec({-3, 0, 0}), vec({kPi, kPi / 2})},
    };
    for (const auto& c : cases) EXPECT_LT(maxAbsDiff(directionAngles(c.p), c.angles), 1e-15);
}

TEST(SphTest, DirectionFormRoundTrip)
{
    Draw draw(12);
    for (int k = 0; k < 100; ++k) {
        // The polar angle stays 0.01 away from both poles, where azimuth is lost and could not be
        // recovered.
        const Vector s = vec({draw(0, 2 * kPi), draw(0.01, kPi - 0.01)});
        const Vector u = unitFromAngles(s);
        EXPECT_NEAR(1.0, u.length(), 1e-15);
        // Scaling by 3.5 shows that the angles depend on direction alone.
        EXPECT_LT(maxAbsDiff(directionAngles(3.5 * u), s), 1e-12) << k;
    }
}

TEST(SphTest, ParticularFormClosedFormsAndRoundTrip)
{
    EXPECT_LT(maxAbsDiff(particularAngles(vec({0, 2, 0})), vec({0, -kPi / 2})), 1e-15);
    EXPECT_LT(maxAbsDiff(particularAngles(vec({0, -2, 0})), vec({0, kPi / 2})), 1e-15);
    EXPECT_LT(maxAbsDiff(particularAngles(vec({0, 0, 1})), vec({0, 0})), 1e-15);
    // The first angle starts at +z and grows towards +x, so -x lies at 3 pi/2.
    EXPECT_LT(maxAbsDiff(particularAngles(vec({-1, 0, 0})), vec({3 * kPi / 2, 0})), 1e-15);
    // The zero vector has no direction, so the call must leave the output as it was; 7 and 8 are
    // markers that would reveal a write.
    Vector out = vec({7, 8});
    cartToSphParticular(vec({0, 0, 0}), out);
    EXPECT_EQ(vec({7, 8}), out);

    Draw draw(13);
    for (int k = 0; k < 100; ++k) {
        // The bound 1.5 is just under pi/2, which keeps the points off the y axis.
        const Vector s = vec({draw(0, 2 * kPi), draw(-1.5, 1.5)});
        const Vector u = unitFromParticular(s);
        EXPECT_NEAR(1.0, u.length(), 1e-15);
        EXPECT_LT(maxAbsDiff(particularAngles(2 * u), s), 1e-12) << k;
    }
}

TEST(SphTest, JacobiansMatchFiniteDifferences)
{
    Draw draw(14);
    for (int k = 0; k < 20; ++k) {
        const Vector p = vec({draw(-3, 3), draw(-3, 3), draw(-3, 3)});
        Matrix J(2, 3);
        computeJSph(p, J);
        EXPECT_LT(maxAbsDiff(J, numericJacobian(directionAngles, p, 2)), 1e-7) << k;
        // J still holds the previous result, so a cell this call failed to set would show up as a
        // mismatch.
        computeJSphParticular(p, J);
        EXPECT_LT(maxAbsDiff(J, numericJacobian(particularAngles, p, 2)), 1e-7) << k;

        const Vector s = vec({draw(0.1, 6.1), draw(0.1, 3.0)});
        Matrix K(3, 2);
        computeJCart(s, K);
        EXPECT_LT(maxAbsDiff(K, numericJacobian(unitFromAngles, s, 3)), 1e-8) << k;
        const Vector sp = vec({draw(0.1, 6.1), draw(-1.5, 1.5)});
        computeJCartParticular(sp, K);
        EXPECT_LT(maxAbsDiff(K, numericJacobian(unitFromParticular, sp, 3)), 1e-8) << k;
    }
}

TEST(SphTest, JacobiansOnTheAxis)
{
    // The first angle has no derivative on the axis, so row 0 must hold these finite values
    // instead of a division by zero. Row 1 scales with 1 / length: 0.5 at distance 2 and 0.25 at
    // distance 4.
    Matrix J(2, 3);
    computeJSph(vec({0, 0, 2}), J);
    EXPECT_EQ(mat(2, 3, {-10000, 10000, 0, 0.5, 0.5, 0}), J);
    computeJSphParticular(vec({0, 4, 0}), J);
    EXPECT_EQ(mat(2, 3, {10000, 0, -10000, 0.25, 0, 0.25}), J);
}

TEST(SphTest, UndersizedArgumentsRaise)
{
    Vector v1(1), v2(2), v3(3);
    Matrix j22(2, 2), j23(2, 3), empty;
    // Each call has one argument that is too small. The 2 x 3 matrix given to computeJCart has the
    // six cells needed but only two of the three rows, so the shape must be checked and not the
    // cell count.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { cartToSph(v2, v2); }, "Bad vector dimension"},
        {[&] { cartToSph(v3, v1); }, "Bad vector dimension"},
        {[&] { sphToCart(v2, v2); }, "Bad vector dimension"},
        {[&] { cartToSphParticular(Vector(), v2); }, "Bad vector dimension"},
        {[&] { sphToCartParticular(Vector(1), v3); }, "Bad vector dimension"},
        {[&] { computeJSph(v3, j22); }, "Bad matrix dimesions"},
        {[&] { computeJCart(v2, j23); }, "Bad matrix dimesions"},
        {[&] { computeJSphParticular(v2, j23); }, "Bad vector dimension"},
        {[&] { computeJCartParticular(v2, empty); }, "Bad matrix dimesions"},
    };
    for (const auto& c : cases) EXPECT_TRUE(raisesMathError(c.first, c.second)) << c.second;
}
