/*
 * Checks the drawing shapes through contains() and getBounds(), the interface they share as
 * AbstractShape2D. Areas come from counting grid samples inside a shape, outlines from points
 * placed on or just beyond an edge, and limit cases from comparing two shape types that must
 * coincide. Rejected sizes go through expectError with the expected message. Each test builds its
 * own shapes, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vision/drawing/Shape2D.h"
#include "vision/drawing/tests/DrawingTestHelpers.h"

using drwtest::expectError;
using P = Ipp::Point<double>;

namespace {

using testsupport::kPi;

// Area of the shape by midpoint sampling of its bounding box on a g x g grid.
double sampledArea(const drw::AbstractShape2D& shape, int g)
{
    double xmin, ymin, xmax, ymax;
    shape.getBounds(xmin, ymin, xmax, ymax);
    const double dx = (xmax - xmin) / g, dy = (ymax - ymin) / g;
    long count = 0;
    // Samples sit at cell centres, half a step inside the bounding box, so the result does not
    // depend on whether the box edges count as inside.
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i)
            if (shape.contains(xmin + (i + 0.5) * dx, ymin + (j + 0.5) * dy)) ++count;
    return count * dx * dy;
}

drw::Oblong oblong(P c, double w, double h)
{
    drw::Oblong o;
    o.setOblong(c, w, h);
    return o;
}

drw::RndRectangle rndRectangle(P c, double w, double h, double r)
{
    drw::RndRectangle s;
    s.setRndRectangle(c, w, h, r);
    return s;
}

}  // namespace

TEST(Shape2D, AreasMatchClosedForms)
{
    const drw::Rectangle rect(P(1.0, -2.0), 3.0, 1.5);
    // Sizes are full axis lengths: 4 x 2 gives the semi-axes 2 and 1 used in the expected area.
    const drw::Ellipse ellipse(P(-0.5, 0.25), 4.0, 2.0);
    const drw::Oblong stadium = oblong(P(2.0, 1.0), 5.0, 2.0);
    const drw::RndRectangle rounded = rndRectangle(P(0.0, 3.0), 4.0, 3.0, 1.0);
    // The table holds references to an abstract type, so the shapes above must outlive it.
    const struct {
        const drw::AbstractShape2D& shape;
        double area;
    } cases[] = {
        {rect, 3.0 * 1.5},
        {ellipse, kPi * 2.0 * 1.0},
        {stadium, 3.0 * 2.0 + kPi},
        {rounded, 4.0 * 3.0 - (4.0 - kPi)},
    };
    // The tolerance is relative, 0.2 %. The rounded case expects 12 - (4 - pi) = 11.14, because
    // four 1 x 1 corner squares give way to quarter discs that add up to pi.
    for (const auto& c : cases) EXPECT_NEAR(sampledArea(c.shape, 800), c.area, 2e-3 * c.area);
}

TEST(Shape2D, OutlinesAreInside)
{
    const drw::Rectangle rect(P(1.0, 2.0), 4.0, 2.0);
    const drw::Ellipse ellipse(P(1.0, 2.0), 4.0, 2.0);
    const drw::Oblong stadium = oblong(P(1.0, 2.0), 4.0, 2.0);
    // The four shapes span x -1..3 and y 1..3. The radius 0.625 puts the upper right corner centre
    // at (2.375, 2.375), and 0.375^2 + 0.5^2 = 0.625^2 holds exactly in binary, so a point on the
    // arc can be tested without a tolerance.
    const drw::RndRectangle rounded = rndRectangle(P(1.0, 2.0), 4.0, 2.0, 0.625);
    const struct {
        const drw::AbstractShape2D& shape;
        double x, y;
        bool inside;
    } cases[] = {
        {rect, 3.0, 3.0, true},
        {rect, -1.0, 1.0, true},
        {rect, 3.0, 3.0 + 1e-12, false},
        {ellipse, 3.0, 2.0, true},
        {ellipse, 1.0, 1.0, true},
        {ellipse, 2.9, 2.9, false},
        {stadium, 2.0, 3.0, true},
        {stadium, 3.0, 2.0, true},
        {stadium, 0.0, 3.0, true},
        {stadium, 2.9, 2.9, false},
        {stadium, 1.0, 3.0001, false},
        {rounded, 3.0, 2.0, true},
        {rounded, 2.375, 3.0, true},
        {rounded, 3.0, 3.0, false},
        // On a corner arc: offsets (0.375, 0.5) from its centre, radius 0.625.
        {rounded, 2.75, 2.875, true},
        {rounded, 2.75 + 1e-9, 2.875, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shape.contains(c.x, c.y), c.inside) << c.x << " " << c.y;
        EXPECT_EQ(c.shape.contains(P(c.x, c.y)), c.inside);
    }
}

TEST(Shape2D, BoundsAndFrame)
{
    const drw::Ellipse e(P(1.0, -1.0), 4.0, 6.0);
    double xmin, ymin, xmax, ymax;
    e.getBounds(xmin, ymin, xmax, ymax);
    EXPECT_EQ(xmin, -1.0);
    EXPECT_EQ(ymin, -4.0);
    EXPECT_EQ(xmax, 3.0);
    EXPECT_EQ(ymax, 2.0);
    P lo, hi;
    e.getBounds(lo, hi);
    EXPECT_EQ(lo.x, -1.0);
    EXPECT_EQ(hi.y, 2.0);
    const drw::Rectangle r = e.getBounds();
    EXPECT_EQ(r.getCenterX(), 1.0);
    EXPECT_EQ(r.getCenterY(), -1.0);
    EXPECT_EQ(r.getWidth(), 4.0);
    EXPECT_EQ(r.getHeight(), 6.0);

    drw::Rectangle d;
    // The corners (1, 2) and (4, 3) give the centre (2.5, 2.5) and the size 3 x 1.
    d.setFrameFromDiag(P(1.0, 2.0), P(4.0, 3.0));
    EXPECT_EQ(d.getCenterX(), 2.5);
    EXPECT_EQ(d.getCenterY(), 2.5);
    EXPECT_EQ(d.getWidth(), 3.0);
    EXPECT_EQ(d.getHeight(), 1.0);
    EXPECT_EQ(d.getMinX(), 1.0);
    EXPECT_EQ(d.getMaxY(), 3.0);

    const drw::Rectangle origin(2.0, 1.0);
    EXPECT_EQ(origin.getCenterX(), 0.0);
    EXPECT_EQ(origin.getMaxX(), 1.0);
    drw::Rectangle copy(origin);
    // The copy is 2 wide up to here, so a width of 3 shows that assignment replaced the frame.
    copy = d;
    EXPECT_EQ(copy.getWidth(), 3.0);
}

TEST(Shape2D, OblongLimits)
{
    // Equal width and height are accepted and leave no straight part: the oblong becomes a disc of
    // radius 1.
    const drw::Oblong disc = oblong(P(0.0, 0.0), 2.0, 2.0);
    const drw::Ellipse circle(2.0, 2.0);
    for (double x = -1.2; x <= 1.2; x += 0.05)
        for (double y = -1.2; y <= 1.2; y += 0.05)
            EXPECT_EQ(disc.contains(x, y), circle.contains(x, y)) << x << " " << y;

    drw::Oblong o;
    expectError([&] { o.setOblong(1.0, 2.0); },
                "Invalid oblong shape : width should be superior to height");
    expectError([&] { o.setOblong(P(1.0, 1.0), 1.0, 2.0); },
                "Invalid oblong shape : width should be superior to height");
    // The rejected calls must not leave their width behind.
    EXPECT_EQ(o.getWidth(), 0.0);
    o = oblong(P(3.0, 4.0), 6.0, 2.0);
    o.setOblong(4.0, 2.0);  // keeps the centre
    EXPECT_EQ(o.getCenterX(), 3.0);
    // The new 4 x 2 frame spans x 1..5. The point at 5.5 lay inside the former 6-wide frame, so
    // its rejection shows that the resize took effect.
    EXPECT_TRUE(o.contains(5.0, 4.0));
    EXPECT_FALSE(o.contains(5.5, 4.0));
}

TEST(Shape2D, RoundedRectangleLimits)
{
    const drw::RndRectangle sharp = rndRectangle(P(1.0, 1.0), 4.0, 2.0, 0.0);
    const drw::Rectangle rect(P(1.0, 1.0), 4.0, 2.0);
    // Steps of 0.125 are exact in binary, so the grid lands on the edges x = -1 and 3, y = 0 and
    // 2, and compares the outlines too.
    for (double x = -1.5; x <= 3.5; x += 0.125)
        for (double y = -0.5; y <= 2.5; y += 0.125)
            EXPECT_EQ(sharp.contains(x, y), rect.contains(x, y)) << x << " " << y;

    // 2 r = min(w, h) is the stadium.
    const drw::RndRectangle full = rndRectangle(P(1.0, 1.0), 4.0, 2.0, 1.0);
    const drw::Oblong stadium = oblong(P(1.0, 1.0), 4.0, 2.0);
    for (double x = -1.5; x <= 3.5; x += 0.125)
        for (double y = -0.5; y <= 2.5; y += 0.125)
            EXPECT_EQ(full.contains(x, y), stadium.contains(x, y)) << x << " " << y;

    const drw::RndRectangle moved = rndRectangle(P(10.0, -5.0), 4.0, 2.0, 0.5);
    // The arc centre is (11.5, -4.5); the corner is 0.707 away from it, beyond the radius 0.5.
    EXPECT_FALSE(moved.contains(12.0, -4.0));  // corner cut off
    EXPECT_TRUE(moved.contains(12.0, -5.0));
    EXPECT_TRUE(rndRectangle(P(10.0, -5.0), 4.0, 2.0, 0.0).contains(12.0, -4.0));

    drw::RndRectangle r;
    // The diameter 2.02 just exceeds the height 2. In the next case the width is the smaller side,
    // so both dimensions are tried as the limit.
    expectError([&] { r.setRndRectangle(4.0, 2.0, 1.01); },
                "Invalid round rectangle shape : arc diameter should be inferior to the smallest "
                "dimension");
    expectError([&] { r.setRndRectangle(P(0.0, 0.0), 2.0, 4.0, 1.5); },
                "Invalid round rectangle shape : arc diameter should be inferior to the smallest "
                "dimension");
    EXPECT_EQ(r.getWidth(), 0.0);
    // Copying and assigning must carry the radius: with the frame alone, the corner would count as
    // inside.
    drw::RndRectangle copy(moved);
    EXPECT_FALSE(copy.contains(12.0, -4.0));
    r = moved;
    EXPECT_FALSE(r.contains(12.0, -4.0));
}
