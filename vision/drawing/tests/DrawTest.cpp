/*
 * Tests the drawing of shapes into images, both with a fixed subdivision of edge pixels and with a
 * quadtree. Expected values come from areas integrated independently, from shapes whose sides fall
 * at known places in the pixels, or from the same shape drawn clear of the border. Pixel (i, j) is
 * the unit square centred on (i, j), so its sides lie at half-integers. Some images are filled
 * with a marker value first, which shows pixels that a draw call left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/pixops/IImage.h"
#include "vision/drawing/Draw.h"
#include "vision/drawing/tests/DrawingTestHelpers.h"

using drwtest::expectError;
using P = Ipp::Point<double>;

namespace {

using testsupport::kPi;

// Area of the disc (centre c, radius r) inside the pixel square of (i, j), by
// the midpoint rule over the chord lengths, 4000 columns.
double discCoverage(P c, double r, int i, int j)
{
    const int n = 4000;
    const double x0 = i - 0.5, y0 = j - 0.5;
    double area = 0.0;
    for (int k = 0; k < n; ++k) {
        const double x = x0 + (k + 0.5) / n, dx = x - c.x;
        if (std::fabs(dx) >= r) continue;
        const double h = std::sqrt(r * r - dx * dx);
        // The chord is cut to the pixel's height; hi <= lo means that it passes above or below the
        // pixel.
        const double lo = std::max(y0, c.y - h), hi = std::min(y0 + 1.0, c.y + h);
        if (hi > lo) area += (hi - lo) / n;
    }
    return area;
}

void fill(IImage& image, double value)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) image.setPixel(x, y, value);
}

double total(const IImage& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) sum += image.getPixel(x, y);
    return sum;
}

}  // namespace

TEST(Draw, DiscCoverageMatchesIntegration)
{
    // The first disc just fits into pixel (5, 5); the others sit off centre and cross many pixels.
    const struct {
        P centre;
        double radius;
    } cases[] = {{P(5.0, 5.0), 0.5}, {P(5.3, 4.8), 2.2}, {P(6.1, 5.45), 3.7}};
    for (const auto& c : cases) {
        // The image is not filled, so the zeros expected outside the disc rely on a new image
        // reading as 0.
        IImage image(ISize(13, 12), IDataType::Double);
        drw::draw(&image, drw::Ellipse(2 * c.radius, 2 * c.radius), c.centre, 0.0, 100.0, 0.0, 500);
        for (int j = 0; j < 12; ++j)
            for (int i = 0; i < 13; ++i)
                EXPECT_NEAR(image.getPixel(i, j) / 100.0, discCoverage(c.centre, c.radius, i, j),
                            1e-3)
                    << c.radius << " pixel " << i << " " << j;
    }
    IImage single(ISize(11, 11), IDataType::Double);
    drw::draw(&single, drw::Ellipse(1.0, 1.0), P(5.0, 5.0), 0.0, 255.0, 10.0, 500);
    // The covered share is pi / 4, so the pixel blends to about 10 + 0.785 * 245 = 202.4.
    EXPECT_NEAR(single.getPixel(5, 5), 10.0 + kPi / 4 * 245.0, 0.2);
}

TEST(Draw, PixelsOutsideTheShapeKeepTheirValue)
{
    // Sides on pixel borders: inside pixels and pixels without any covered
    // area, nothing in between.
    IImage image(ISize(10, 8), IDataType::Double);
    fill(image, 0.0);
    // Covers x from 2.5 to 6.5 and y from 3.5 to 5.5, exactly pixels 3 to 6 by 4 to 5.
    drw::draw(&image, drw::Rectangle(P(4.5, 4.5), 4.0, 2.0), P(0.0, 0.0), 0.0, 9.0, 0.0, 8);
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 10; ++i) {
            const bool in = i >= 3 && i <= 6 && j >= 4 && j <= 5;
            EXPECT_EQ(image.getPixel(i, j), in ? 9.0 : 0.0) << i << " " << j;
        }

    // A disc smaller than the step that touches no border sample.
    IImage tiny(ISize(9, 9), IDataType::Double);
    fill(tiny, 7.0);
    // The radius is 0.001; a pixel treated as an edge would get close to 0 instead of keeping 7.
    drw::draw(&tiny, drw::Ellipse(0.002, 0.002), P(4.0, 4.0), 0.0, 255.0, 0.0, 4);
    EXPECT_EQ(total(tiny), 81 * 7.0);

    // Outside values are written only on edge pixels, never elsewhere.
    IImage ring(ISize(15, 15), IDataType::Double);
    fill(ring, -1.0);
    drw::draw(&ring, drw::Ellipse(6.0, 6.0), P(7.0, 7.0), 0.0, 1.0, 0.0, 20);
    EXPECT_EQ(ring.getPixel(0, 0), -1.0);
    // (7, 2) is 5 from the centre, beyond the radius of 3. Pixel (7, 4) spans y from 3.5 to 4.5
    // and the disc starts at 4, hence a value between 0 and 1.
    EXPECT_EQ(ring.getPixel(7, 2), -1.0);
    EXPECT_EQ(ring.getPixel(7, 7), 1.0);
    EXPECT_GT(ring.getPixel(7, 4), 0.0);
    EXPECT_LT(ring.getPixel(7, 4), 1.0);
}

TEST(Draw, PlacementTurnsAndMovesTheShapeFrame)
{
    IImage turned(ISize(21, 21), IDataType::Double);
    IImage upright(ISize(21, 21), IDataType::Double);
    // The angle is in degrees: 90 turns 4 x 2 into 2 x 4.
    drw::draw(&turned, drw::Rectangle(4.0, 2.0), P(10.0, 10.0), 90.0, 1.0, 0.0, 4);
    drw::draw(&upright, drw::Rectangle(2.0, 4.0), P(10.0, 10.0), 0.0, 1.0, 0.0, 4);
    EXPECT_NEAR(total(turned), 8.0, 1e-12);
    for (int j = 0; j < 21; ++j)
        for (int i = 0; i < 21; ++i)
            EXPECT_NEAR(turned.getPixel(i, j), upright.getPixel(i, j), 1e-12) << i << " " << j;
    // 2 wide (x in [9, 11]) and 4 high (y in [8, 12]).
    EXPECT_EQ(turned.getPixel(10, 9), 1.0);
    // The side at y = 8 halves the pixel that spans 7.5 to 8.5; the side at x = 9 does the same
    // for the next one.
    EXPECT_NEAR(turned.getPixel(10, 8), 0.5, 1e-12);
    EXPECT_NEAR(turned.getPixel(9, 10), 0.5, 1e-12);
    EXPECT_EQ(turned.getPixel(8, 10), 0.0);
    EXPECT_EQ(turned.getPixel(10, 7), 0.0);

    // A mapping that scales by 2: the disc of radius 1 covers 4 pi pixels.
    drw::AffinityMapping scale;
    scale.setAffinity(2.0, 0.0, 0.0, 2.0);
    scale.setTranslation(8.0, 7.5);
    IImage scaled(ISize(16, 16), IDataType::Double);
    drw::draw(&scaled, drw::Ellipse(2.0, 2.0), &scale, 1.0, 0.0, 100);
    EXPECT_NEAR(total(scaled), 4 * kPi, 3e-3);
}

TEST(Draw, ShapesAcrossTheImageBorderAreClipped)
{
    // A disc of radius 3.5. At (10, 12.5) it lies wholly inside the 30 x 30 image and serves as
    // the reference.
    const drw::Ellipse disc(7.0, 7.0);
    drw::AffinityMapping at;
    at.setTranslation(10.0, 12.5);
    IImage big(ISize(30, 30), IDataType::Double), bigQuad(ISize(30, 30), IDataType::Double);
    drw::draw(&big, disc, &at, 1.0, 0.0, 50);
    drw::drawQuadTree(&bigQuad, disc, &at, 1.0, 0.0, 4);
    const struct {
        P centre;
        int dx, dy;
    } cases[] = {{P(0.0, 2.5), 10, 10}, {P(9.0, 9.5), 1, 3}, {P(-3.0, -2.5), 13, 15}};
    // Each centre plus (dx, dy) is (10, 12.5), as in -3 + 13 and -2.5 + 15. The shifts are whole
    // pixels, so the edges cut the pixels alike and the values can agree to 1e-12.
    for (const auto& c : cases) {
        at.setTranslation(c.centre.x, c.centre.y);
        IImage small(ISize(10, 10), IDataType::Double), quad(ISize(10, 10), IDataType::Double);
        ASSERT_NO_THROW(drw::draw(&small, disc, &at, 1.0, 0.0, 50));
        ASSERT_NO_THROW(drw::drawQuadTree(&quad, disc, &at, 1.0, 0.0, 4));
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i) {
                EXPECT_NEAR(small.getPixel(i, j), big.getPixel(i + c.dx, j + c.dy), 1e-12)
                    << c.centre.x << " " << i << " " << j;
                EXPECT_NEAR(quad.getPixel(i, j), bigQuad.getPixel(i + c.dx, j + c.dy), 1e-12);
            }
    }
    // The first centre is beyond the range of a 32-bit int, the second puts the disc wholly to the
    // left, and NaN fails ordered comparisons; none may write a pixel.
    for (const P& far : {P(1e12, -1e12), P(-40.0, 5.0), P(NAN, 0.0)}) {
        at.setTranslation(far.x, far.y);
        IImage away(ISize(10, 10), IDataType::Double);
        drw::draw(&away, disc, &at, 1.0, 0.0, 50);
        drw::drawQuadTree(&away, disc, &at, 1.0, 0.0, 4);
        EXPECT_EQ(total(away), 0.0);
    }
}

TEST(Draw, BadArgumentsAreRefused)
{
    IImage image(ISize(4, 4), IDataType::Double);
    const drw::Ellipse disc(2.0, 2.0);
    const drw::AffinityMapping identity;
    expectError([&] { drw::draw(nullptr, disc, &identity, 1.0, 0.0, 4); }, "Bad pointer");
    expectError([&] { drw::draw(&image, disc, nullptr, 1.0, 0.0, 4); }, "Bad pointer");
    expectError([&] { drw::drawQuadTree(&image, disc, nullptr, 1.0, 0.0, 2); }, "Bad pointer");
    expectError([&] { drw::draw(&image, disc, &identity, 1.0, 0.0, 0); }, "Invalid subdivision");
    EXPECT_EQ(total(image), 0.0);
}

TEST(DrawQuadTree, DepthZeroDecidesEdgePixelsByTheirCentre)
{
    const P c(5.2, 4.9);
    const double r = 2.3;
    const drw::Ellipse disc(P(c.x, c.y), 2 * r, 2 * r);
    const drw::AffinityMapping identity;
    IImage image(ISize(11, 11), IDataType::Double);
    fill(image, -1.0);
    drw::drawQuadTree(&image, disc, &identity, 1.0, 0.0, 0);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 11; ++i) {
            // A pixel is expected to count as full with four corners inside and untouched with
            // none; in between, its centre decides at depth 0.
            int corners = 0;
            for (double x : {i - 0.5, i + 0.5})
                for (double y : {j - 0.5, j + 0.5}) corners += disc.contains(x, y) ? 1 : 0;
            const double expected = corners == 4   ? 1.0
                                    : corners == 0 ? -1.0
                                                   : (disc.contains(i, j) ? 1.0 : 0.0);
            EXPECT_EQ(image.getPixel(i, j), expected) << i << " " << j;
        }
}

TEST(DrawQuadTree, CoverageMatchesIntegration)
{
    const P c(6.3, 5.8);
    const double r = 3.1;
    const drw::Ellipse disc(P(c.x, c.y), 2 * r, 2 * r);
    const drw::AffinityMapping identity;
    IImage image(ISize(13, 13), IDataType::Double);
    drw::drawQuadTree(&image, disc, &identity, 1.0, 0.0, 7);
    double sum = 0.0;
    for (int j = 0; j < 13; ++j)
        for (int i = 0; i < 13; ++i) {
            EXPECT_NEAR(image.getPixel(i, j), discCoverage(c, r, i, j), 4e-3) << i << " " << j;
            sum += image.getPixel(i, j);
        }
    // The area is about 30.19. Pixels may be off by 4e-3 each, but the errors must largely cancel
    // in the sum.
    EXPECT_NEAR(sum, kPi * r * r, 2e-3);
}
