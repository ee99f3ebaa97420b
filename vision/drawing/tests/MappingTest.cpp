/*
 * Tests the affine, rotated-frame and camera mappings between two planes. Forward results are
 * compared with values worked out by hand or with project, which applies the pose and the first
 * four camera values directly; the backward call must then return to the start. Refused input is
 * checked together with the state it leaves behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "library/processing/math/MathError.h"
#include "library/processing/math/MatrixTH.h"
#include "vision/drawing/Mapping2D.h"
#include "vision/drawing/Mark2D.h"
#include "vision/drawing/PlanToImageMapping.h"
#include "vision/drawing/tests/DrawingTestHelpers.h"
#include "vision/sightkit/Distortions.h"

using drwtest::expectError;
using drwtest::vec;
using P = Ipp::Point<double>;

namespace {

Vector pinholeCamera()
{
    return vec({1500.0, 1510.0, 640.0, 512.0, 0, 0, 0, 0, 0, 0});
}

Vector distortedCamera()
{
    return vec({1500.0, 1510.0, 640.0, 512.0, 2e-4, -0.21, 0.12, -0.03, 4e-4, -3e-4});
}

// Pinhole image (undistorted pixels) of an absolute point.
P project(const MatrixTH& absToCam, const Vector& cam, const Vector& abs)
{
    const Vector c = static_cast<const Matrix&>(absToCam) * vec({abs[0], abs[1], abs[2], 1.0});
    // Only cam[0] to cam[3] are used: with either camera above, the camera point (0.3, 0, 3) gives
    // 1500 * 0.1 + 640 = 790 and 512.
    return P(cam[0] * c[0] / c[2] + cam[2], cam[1] * c[1] / c[2] + cam[3]);
}

const MatrixTH kAbsToCam(0.05, -0.1, 0.08, 0.1, -0.05, 3.0);
const MatrixTH kAbsToPlan(0.2, 0.3, -0.1, 0.1, 0.2, 0.05);

}  // namespace

TEST(AffinityMapping, RoundTripAndRectangles)
{
    drw::AffinityMapping m;
    double u, v, x, y;
    m.toRef(2.0, 3.0, u, v);
    EXPECT_EQ(u, 2.0);
    EXPECT_EQ(v, 3.0);

    // The translation comes first and the matrix is given row by row, so (2, 3) goes to 3 - 1.2 +
    // 5 = 6.8 and 0.6 + 2.4 - 1 = 2.
    m.init(vec({5.0, -1.0}), Matrix(std::array<double, 4>{1.5, -0.4, 0.3, 0.8}.data(), 2, 2));
    m.toRef(2.0, 3.0, u, v);
    EXPECT_DOUBLE_EQ(u, 1.5 * 2 - 0.4 * 3 + 5);
    EXPECT_DOUBLE_EQ(v, 0.3 * 2 + 0.8 * 3 - 1);
    m.fromRef(u, v, x, y);
    EXPECT_NEAR(x, 2.0, 1e-14);
    EXPECT_NEAR(y, 3.0, 1e-14);
    P p;
    m.fromRef(P(u, v), p);
    EXPECT_NEAR(p.x, 2.0, 1e-14);

    // A quarter turn by 30 degrees: the box of a turned 4 x 2 rectangle.
    const double a = 30.0 * M_PI / 180;
    m.setTranslation(1.0, 2.0);
    m.setAffinity(std::cos(a), -std::sin(a), std::sin(a), std::cos(a));
    // The box spans 3.46 + 1 = 4.46 by 2 + 1.73 = 3.73 and is centred on the translation.
    const drw::Rectangle box = m.toRef(drw::Rectangle(4.0, 2.0));
    EXPECT_NEAR(box.getCenterX(), 1.0, 1e-14);
    EXPECT_NEAR(box.getCenterY(), 2.0, 1e-14);
    EXPECT_NEAR(box.getWidth(), 4 * std::cos(a) + 2 * std::sin(a), 1e-14);
    EXPECT_NEAR(box.getHeight(), 4 * std::sin(a) + 2 * std::cos(a), 1e-14);
    const drw::Rectangle back = m.fromRef(box);
    // Mapping back encloses the turned box, not the first rectangle, so the width grows to about
    // 5.73.
    EXPECT_GT(back.getWidth(), 4.0);

    // The determinant is 1 * 4 - 2 * 2 = 0. Nothing is thrown; the inverse gives a value that is
    // not finite.
    m.setAffinity(1.0, 2.0, 2.0, 4.0);  // singular
    m.fromRef(1.0, 1.0, x, y);
    EXPECT_FALSE(std::isfinite(x));

    drw::AffinityMapping bad;
    expectError([&] { bad.init(vec({1.0}), Matrix(2, 2)); }, "Wrong size");
    expectError([&] { bad.init(vec({1.0, 2.0}), Matrix(2, 3)); }, "Wrong size");
    expectError([&] { bad.init(vec({1.0, 2.0}), Matrix(3, 2)); }, "Wrong size");
    bad.toRef(1.0, 1.0, u, v);
    EXPECT_EQ(u, 1.0);  // unchanged
}

TEST(Mark2D, InverseTransforms)
{
    const drw::Mark2D shift(P(3.0, -2.0), 0.0);
    double u, v;
    shift.fromAbs(5.0, 1.0, u, v);
    EXPECT_EQ(u, 2.0);
    EXPECT_EQ(v, 3.0);

    const drw::Mark2D mark(P(1.0, 2.0), 0.7);
    for (const P& p : {P(0.0, 0.0), P(3.5, -1.0), P(-2.0, 7.0)}) {
        P q, r;
        mark.fromAbs(p, q);
        EXPECT_NEAR(std::hypot(q.x, q.y), std::hypot(p.x - 1.0, p.y - 2.0), 1e-14);
        mark.toAbs(q, r);
        EXPECT_NEAR(r.x, p.x, 1e-14);
        EXPECT_NEAR(r.y, p.y, 1e-14);
    }
    // Each turn by 0.7 widens the square by cos + sin, about 1.41, so 2 grows to about 3.97. The
    // centre stays, because the square sits on the frame's origin.
    const drw::Rectangle box = mark.toAbs(mark.fromAbs(drw::Rectangle(P(1.0, 2.0), 2.0, 2.0)));
    EXPECT_NEAR(box.getCenterX(), 1.0, 1e-14);
    EXPECT_GT(box.getWidth(), 2.0);
    drw::Mark2D copy;
    copy = mark;
    copy.fromAbs(2.0, 2.0, u, v);
    EXPECT_NEAR(u, std::cos(0.7), 1e-15);
    EXPECT_NEAR(v, std::sin(0.7), 1e-15);
}

TEST(PlanToImageMapping, MatchesTheCameraProjectionAndRoundTrips)
{
    // The plain mapping must ignore the distortion values, as project does.
    const Vector cam = distortedCamera();
    drw::PlanToImageMapping m;
    m.init(kAbsToPlan, kAbsToCam, cam);
    const MatrixTH planToAbs(kAbsToPlan.inverse());
    for (const P& p : {P(0.0, 0.0), P(0.3, -0.2), P(-0.25, 0.15)}) {
        const Vector abs = static_cast<const Matrix&>(planToAbs) * vec({p.x, p.y, 0.0, 1.0});
        const P expected = project(kAbsToCam, cam, abs);
        P img, back;
        m.toRef(p, img);
        EXPECT_NEAR(img.x, expected.x, 1e-9);
        EXPECT_NEAR(img.y, expected.y, 1e-9);
        m.fromRef(img, back);
        EXPECT_NEAR(back.x, p.x, 1e-12);
        EXPECT_NEAR(back.y, p.y, 1e-12);
    }
}

TEST(PlanToImageMapping, PlaneFromPointAndNormal)
{
    const Vector cam = pinholeCamera();
    const Vector point = vec({0.1, -0.2, 0.3});
    const double h = std::sqrt(0.5);
    // Axes expected for each normal. Its length must not matter, hence (0, 0, 2). (1, 0, 0) is
    // along x, so y takes over as x axis. For (1, 1, 0) the projected x axis is (0.5, -0.5, 0), at
    // unit length (h, -h, 0), and the normal crossed with it gives (0, 0, -1).
    const struct {
        Vector normal, xAxis, yAxis;
    } cases[] = {
        {vec({0, 0, 1}), vec({1, 0, 0}), vec({0, 1, 0})},
        {vec({0, 0, 2}), vec({1, 0, 0}), vec({0, 1, 0})},
        {vec({1, 0, 0}), vec({0, 1, 0}), vec({0, 0, 1})},
        {vec({1, 1, 0}), vec({h, -h, 0}), vec({0, 0, -1})},
    };
    for (const auto& c : cases) {
        drw::PlanToImageMapping m;
        m.init(point, c.normal, kAbsToCam, cam);
        for (const P& p : {P(0.0, 0.0), P(0.2, 0.0), P(0.0, 0.2), P(-0.1, 0.15)}) {
            // Built from the expected axes alone, so a wrong axis or scale in init shows up as a
            // pixel error.
            const Vector abs = point + p.x * c.xAxis + p.y * c.yAxis;
            const P expected = project(kAbsToCam, cam, abs);
            P img;
            m.toRef(p, img);
            EXPECT_NEAR(img.x, expected.x, 1e-9) << c.normal << p.x << " " << p.y;
            EXPECT_NEAR(img.y, expected.y, 1e-9);
        }
    }
}

TEST(PlanToImageMapping, RefusesBadInputAndUseBeforeInit)
{
    drw::PlanToImageMapping m;
    double u, v;
    expectError([&] { m.toRef(0.0, 0.0, u, v); }, "Call init before use");
    expectError([&] { m.fromRef(drw::Rectangle(1.0, 1.0)); }, "Call init before use");
    expectError(
        [&] {
            m.init(kAbsToPlan, kAbsToCam, vec({1, 2, 3}));
        },
        "Wrong number of camera parameters");
    expectError(
        [&] {
            m.init(vec({0, 0, 0}), vec({0, 1}), kAbsToCam, pinholeCamera());
        },
        "Wrong vector size");
    expectError(
        [&] {
            m.init(vec({0, 0}), vec({0, 0, 1}), kAbsToCam, pinholeCamera());
        },
        "Wrong vector size");
    expectError(
        [&] {
            m.init(vec({0, 0, 0}), vec({0, 0, 0}), kAbsToCam, pinholeCamera());
        },
        "Invalid plane normal");
    expectError(
        [&] {
            m.init(vec({0, 0, 0}), vec({0, 0, 1}), kAbsToCam, vec({1}));
        },
        "Wrong number of camera parameters");
    // The failed calls above must not have made the object usable.
    expectError([&] { m.toRef(0.0, 0.0, u, v); }, "Call init before use");

    // A plane seen edge-on has no homography; the object keeps its state.
    m.init(kAbsToPlan, kAbsToCam, pinholeCamera());
    m.toRef(0.1, 0.1, u, v);
    // The plane x = 0 contains the camera centre and projects to a line, so the homography has no
    // inverse. init throws before it assigns the members.
    EXPECT_THROW(m.init(vec({0, 0, 3}), vec({1, 0, 0}), MatrixTH(), pinholeCamera()), MathError);
    double u2, v2;
    m.toRef(0.1, 0.1, u2, v2);
    // Exact equality, as the same matrix is applied to the same point.
    EXPECT_EQ(u2, u);
    EXPECT_EQ(v2, v);
}

TEST(PlanToImageDistoMapping, AddsAndRemovesTheLensDistortion)
{
    const Vector cam = distortedCamera();
    drw::PlanToImageMapping plain;
    drw::PlanToImageDistoMapping disto;
    plain.init(kAbsToPlan, kAbsToCam, cam);
    disto.init(kAbsToPlan, kAbsToCam, cam);
    for (const P& p : {P(0.5, -0.4), P(-0.6, 0.5), P(0.8, 0.6)}) {
        P ideal, measured, back;
        plain.toRef(p, ideal);
        disto.toRef(p, measured);
        // A shift of more than one pixel proves that the round trip below does not pass merely
        // because distortion was ignored.
        EXPECT_GT(std::hypot(measured.x - ideal.x, measured.y - ideal.y), 1.0);
        double u = measured.x, v = measured.y;
        // unDisto checks the least-squares result: it must lead back to the ideal position.
        vis::unDisto(cam, u, v);
        EXPECT_NEAR(u, ideal.x, 1e-6);
        EXPECT_NEAR(v, ideal.y, 1e-6);
        disto.fromRef(measured, back);
        EXPECT_NEAR(back.x, p.x, 1e-9);
        EXPECT_NEAR(back.y, p.y, 1e-9);
    }

    // The rectangle form goes through the distorting point slots.
    const drw::Rectangle r(P(0.1, -0.1), 0.4, 0.2);
    const drw::Rectangle box = disto.toRef(r);
    // Recomputes the box from the four corners; the start values lie far outside the pixel
    // positions.
    double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
    for (double x : {r.getMinX(), r.getMaxX()})
        for (double y : {r.getMinY(), r.getMaxY()}) {
            double u, v;
            disto.toRef(x, y, u, v);
            xmin = std::min(xmin, u);
            xmax = std::max(xmax, u);
            ymin = std::min(ymin, v);
            ymax = std::max(ymax, v);
        }
    // Equality would fail if the corners went through the undistorted homography.
    EXPECT_DOUBLE_EQ(box.getMinX(), xmin);
    EXPECT_DOUBLE_EQ(box.getMaxX(), xmax);
    EXPECT_DOUBLE_EQ(box.getMinY(), ymin);
    EXPECT_DOUBLE_EQ(box.getMaxY(), ymax);
}
