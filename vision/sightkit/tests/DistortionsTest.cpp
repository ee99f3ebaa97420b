/*
 * Tests the conversion between pixels and unit coordinates and the distortion corrections built on
 * it. Single coefficients are compared with closed forms, the Jacobian with finite differences,
 * and the two inverses with the forward model. Most functions come in a form that overwrites u and
 * v and a form that fills an output vector, and both are used here. The last test pins the size
 * checks.
 */
#include "vision/sightkit/Distortions.h"

#include <cmath>

#include "vision/sightkit/PixelAndUnit.h"
#include "vision/sightkit/tests/TestHelpers.h"

using vistest::distortedCamera;
using vistest::expectError;
using vistest::pinholeCamera;
using vistest::vec;

namespace {

// Starts with the principal point, where the correction vanishes, followed by two opposite corners
// and points in between.
const double kPixels[][2] = {{640, 512}, {0, 0}, {1279, 1023}, {100, 900}, {1200, 80}, {700, 300}};

}  // namespace

TEST(PixelAndUnitTest, RoundTripAndScales)
{
    const Vector cam = distortedCamera();
    for (const auto& p : kPixels) {
        double u = p[0], v = p[1];
        vis::pixelToUnit(cam, u, v);
        // Entries 0 and 1 of the camera are the scales, entries 2 and 3 the principal point.
        EXPECT_DOUBLE_EQ((p[0] - 640.0) / 1500.0, u);
        EXPECT_DOUBLE_EQ((p[1] - 512.0) / 1510.0, v);
        vis::unitToPixel(cam, u, v);
        EXPECT_NEAR(p[0], u, 1e-12);
        EXPECT_NEAR(p[1], v, 1e-12);
    }
    Vector out(2);
    // 2140 is 640 + 1500, one full scale from the centre, so u becomes exactly 1.
    vis::pixelToUnit(vec({2140, 512}), cam, out);
    EXPECT_DOUBLE_EQ(1.0, out[0]);
    EXPECT_DOUBLE_EQ(0.0, out[1]);
}

TEST(PixelAndUnitTest, ZeroScaleRefusedByPixelToUnitOnly)
{
    // Clears the u scale, then the v scale: either one alone must be refused.
    for (int k : {0, 1}) {
        Vector cam = distortedCamera();
        cam[k] = 0.0;
        double u = 10, v = 20;
        expectError([&] { vis::pixelToUnit(cam, u, v); }, "Invalid camera params");
        expectError([&] { vis::unDisto(cam, u, v); }, "Invalid camera params");
        expectError([&] { vis::invDisto(cam, u, v); }, "Invalid camera params");
        expectError([&] { vis::invDisto(cam, Vector(5), u, v); }, "Invalid camera params");
        // The four failed calls must leave the caller's coordinates as they were.
        EXPECT_EQ(10, u);
        EXPECT_EQ(20, v);
        // This direction multiplies by the scale, so zero needs no check.
        vis::unitToPixel(cam, u, v);  // accepted
    }
}

// Each coefficient alone gives a correction known in closed form.
TEST(DistortionsTest, SingleTermsHaveTheirClosedForm)
{
    // Here r2 = 0.09 + 0.04 = 0.13. For entry 5 with value 0.5 the correction is 0.5 * 0.13 *
    // (0.3, -0.2) = (0.0195, -0.013).
    const double x = 0.3, y = -0.2, r2 = x * x + y * y;
    struct Case {
        int index;
        double value, dx, dy;
    } cases[] = {
        {4, 0.5, 0.5 * y, 0.0},
        {5, 0.5, 0.5 * r2 * x, 0.5 * r2 * y},
        {6, 0.5, 0.5 * r2 * r2 * x, 0.5 * r2 * r2 * y},
        {7, 0.5, 0.5 * r2 * r2 * r2 * x, 0.5 * r2 * r2 * r2 * y},
        {8, 0.5, 0.5 * (3 * x * x + y * y), 0.5 * 2 * x * y},
        {9, 0.5, 0.5 * 2 * x * y, 0.5 * (x * x + 3 * y * y)},
    };
    for (const auto& c : cases) {
        // A new pinhole camera for each case, so that just one coefficient is non-zero.
        Vector cam = pinholeCamera();
        cam[c.index] = c.value;
        Vector out(2);
        vis::computeDistorsions(vec({x, y}), cam, out);
        EXPECT_NEAR(c.dx, out[0], 1e-15) << c.index;
        EXPECT_NEAR(c.dy, out[1], 1e-15) << c.index;
    }
}

TEST(DistortionsTest, NoDistortionChangesNothing)
{
    const Vector cam = pinholeCamera();
    for (const auto& p : kPixels) {
        double u = p[0], v = p[1];
        vis::unDisto(cam, u, v);
        // unDisto must return the pixel bit for bit, while the inverses below are allowed some
        // rounding.
        EXPECT_EQ(p[0], u);
        EXPECT_EQ(p[1], v);
        vis::invDisto(cam, u, v);
        EXPECT_NEAR(p[0], u, 1e-9);
        EXPECT_NEAR(p[1], v, 1e-9);
        // With zero inverse coefficients the pixel stays put even for a distorted camera: this
        // form takes its correction from the inverse vector, not from the camera's own
        // coefficients.
        vis::invDisto(distortedCamera(), Vector(5), u, v);
        EXPECT_NEAR(p[0], u, 1e-9);
        EXPECT_NEAR(p[1], v, 1e-9);
        double x = (p[0] - 640) / 1500, y = (p[1] - 512) / 1510;
        vis::computeDistorsions(cam, x, y);
        EXPECT_EQ(0.0, x);
        EXPECT_EQ(0.0, y);
    }
}

TEST(DistortionsTest, PrincipalPointIsFixed)
{
    const Vector cam = distortedCamera();
    const Vector inv = vec({0.2, -0.1, 0.05, 1e-3, -2e-3});
    // The unit position is (0, 0), and each term of the correction has x or y as a factor, so the
    // results are exact.
    double u = 640, v = 512;
    vis::unDisto(cam, u, v);
    EXPECT_EQ(640, u);
    EXPECT_EQ(512, v);
    vis::invDisto(cam, u, v);
    EXPECT_EQ(640, u);
    EXPECT_EQ(512, v);
    vis::invDisto(cam, inv, u, v);
    EXPECT_EQ(640, u);
    EXPECT_EQ(512, v);
}

// unDisto moves a measured pixel by (fu dx, fv dy) of the correction at its
// own unit position.
TEST(DistortionsTest, UnDistoAddsTheScaledCorrection)
{
    const Vector cam = distortedCamera();
    for (const auto& p : kPixels) {
        Vector unit(2), corr(2), out(2);
        // Repeats unDisto by hand: convert to unit coordinates, compute the correction there, then
        // scale it back to pixels.
        vis::pixelToUnit(vec({p[0], p[1]}), cam, unit);
        vis::computeDistorsions(unit, cam, corr);
        vis::unDisto(vec({p[0], p[1]}), cam, out);
        EXPECT_NEAR(p[0] + 1500 * corr[0], out[0], 1e-9);
        EXPECT_NEAR(p[1] + 1510 * corr[1], out[1], 1e-9);
    }
}

TEST(DistortionsTest, JacobianMatchesFiniteDifferences)
{
    const Vector cam = distortedCamera();
    const double h = 1e-6;
    for (const auto& p : kPixels) {
        const double x = (p[0] - 640) / 1500, y = (p[1] - 512) / 1510;
        Matrix jac(2, 2);
        vis::computeDistorsionsJac(vec({x, y}), cam, jac);
        for (int k = 0; k < 2; ++k) {
            // Only the coordinate of column k is shifted. The positions are built first because
            // the calls below replace them with the corrections.
            double xp = x + (k == 0 ? h : 0), yp = y + (k == 1 ? h : 0);
            double xm = x - (k == 0 ? h : 0), ym = y - (k == 1 ? h : 0);
            vis::computeDistorsions(cam, xp, yp);
            vis::computeDistorsions(cam, xm, ym);
            EXPECT_NEAR((xp - xm) / (2 * h), jac[0][k], 1e-7);
            EXPECT_NEAR((yp - ym) / (2 * h), jac[1][k], 1e-7);
        }
    }
}

// One Newton step from the undistorted position: its error is third order
// in the distortion (halving k1 divides it by 8), and it is not iterated (a strong
// distortion stays measurably off).
TEST(DistortionsTest, NewtonInverseIsOneStep)
{
    // Applies the inverse and then the forward model, and returns the distance in pixels from the
    // start; an exact inverse would give 0.
    const auto miss = [](double k1, double u0, double v0) {
        Vector cam = pinholeCamera();
        cam[5] = k1;
        double u = u0, v = v0;
        vis::invDisto(cam, u, v);
        vis::unDisto(cam, u, v);
        return std::hypot(u - u0, v - v0);
    };
    for (const auto& p : kPixels) {
        // At the principal point both misses are 0 and the ratio would be undefined.
        if (p[0] == 640 && p[1] == 512) continue;
        // Halving the coefficient should divide a third-order error by 8; a second-order one would
        // give about 4, outside the accepted band.
        const double ratio = miss(-0.08, p[0], p[1]) / miss(-0.04, p[0], p[1]);
        EXPECT_GT(ratio, 7.5) << p[0] << ", " << p[1];
        EXPECT_LT(ratio, 9.0) << p[0] << ", " << p[1];
        EXPECT_LT(miss(-0.01, p[0], p[1]), 1e-2);
    }
    // Repeated steps would shrink this error, so a miss above one pixel shows that a single step
    // is taken.
    EXPECT_GT(miss(-0.6, 1279, 1023), 1.0);
}

// The inverse model divides the polynomial by G: checked at one point by hand.
TEST(DistortionsTest, InverseModelAtOnePoint)
{
    const double q0 = 0.1, q1 = 0.02, q2 = 0.0, q3 = 0.0, q4 = 0.0;
    const double x = 0.5, y = 0.0;  // r2 = 0.25
    double ex = x, ey = y;
    vis::computeInvDisto(vec({q0, q1, q2, q3, q4}), ex, ey);
    // In numbers: radial = 0.025 + 0.00125 = 0.02625 and g = 1 + 0.1 + 0.0075 = 1.1075, so ex =
    // 0.013125 / 1.1075, about 0.01185.
    const double radial = q0 * 0.25 + q1 * 0.0625;
    const double g = 1 + 4 * q0 * 0.25 + 6 * q1 * 0.0625;
    EXPECT_DOUBLE_EQ(radial * x / g, ex);
    EXPECT_EQ(0.0, ey);

    // Four-argument invDisto subtracts the scaled correction.
    const Vector cam = pinholeCamera();
    double u = 640 + 0.5 * 1500, v = 512;
    vis::invDisto(cam, vec({q0, q1, q2, q3, q4}), u, v);
    // The pixel starts at 1390 and moves back by 1500 * 0.01185, about 17.8, to roughly 1372.2.
    EXPECT_DOUBLE_EQ(640 + 750 - 1500 * ex, u);
    EXPECT_EQ(512, v);
}

TEST(DistortionsTest, SizeErrors)
{
    const Vector cam = distortedCamera();
    const Vector bad(9);
    // The outputs are deliberately too small or empty: a wrong size is an error and the vector is
    // not resized.
    Vector out2(2), out1(1), empty;
    Matrix jac(2, 2), jac3(3, 2);
    double u = 1, v = 2;
    expectError([&] { vis::pixelToUnit(bad, u, v); }, "Invalid camera vector size");
    expectError([&] { vis::unitToPixel(bad, u, v); }, "Invalid camera vector size");
    expectError([&] { vis::computeDistorsions(bad, u, v); }, "Invalid camera vector size");
    expectError([&] { vis::invDisto(bad, u, v); }, "Invalid camera vector size");
    expectError(
        [&] {
            vis::computeDistorsionsJac(vec({0, 0}), bad, jac);
        },
        "Invalid camera vector size");
    expectError([&] { vis::computeDistorsionsJac(vec({0, 0}), cam, jac3); }, "Invalid matrix size");
    expectError([&] { vis::computeDistorsionsJac(vec({0}), cam, jac); }, "Invalid vector size");
    expectError([&] { vis::unDisto(vec({1, 2}), cam, empty); }, "Invalid vector size");
    expectError([&] { vis::unDisto(vec({1, 2, 3}), cam, out2); }, "Invalid vector size");
    expectError([&] { vis::pixelToUnit(vec({1, 2}), cam, out1); }, "Invalid vector size");
    expectError([&] { vis::computeInvDisto(Vector(4), u, v); }, "Invalid vector size");
    expectError([&] { vis::invDisto(cam, Vector(6), u, v); }, "Invalid vector size");
    // After all the refused calls the in-place coordinates still hold their starting values.
    EXPECT_EQ(1, u);
    EXPECT_EQ(2, v);
    EXPECT_EQ(0, empty.getSize());
}
