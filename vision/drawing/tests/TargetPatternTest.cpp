/*
 * Checks the circular and square target patterns as kernels of grey levels. One test walks a table
 * of accepted and rejected sizes; the other compares sums and single pixels with the area of the
 * drawn shape, first with a very large alpha and then with a visible blur. The factories return
 * raw pointers, which the tests take over in unique_ptr.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "vision/drawing/TargetPattern.h"
#include "vision/drawing/tests/DrawingTestHelpers.h"

using drwtest::expectError;

namespace {

using testsupport::kPi;

double sum(const IKernel& k)
{
    double s = 0.0;
    for (int y = 0; y < k.getHeight(); ++y)
        for (int x = 0; x < k.getWidth(); ++x) s += k.getValue(x, y);
    return s;
}

// Maximum at the centre, symmetric about both axes and the diagonal.
void expectCentredAndSymmetric(const IKernel& k)
{
    // Assumes a square kernel of odd size: width 11 gives the centre index 5. The transposed read
    // below also needs equal width and height.
    const int s = k.getWidth(), c = (s - 1) / 2;
    for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) {
            EXPECT_LE(k.getValue(x, y), k.getValue(c, c) + 1e-9);
            EXPECT_NEAR(k.getValue(x, y), k.getValue(s - 1 - x, y), 1e-9);
            EXPECT_NEAR(k.getValue(x, y), k.getValue(x, s - 1 - y), 1e-9);
            EXPECT_NEAR(k.getValue(x, y), k.getValue(y, x), 1e-9);
        }
}

}  // namespace

TEST(TargetPattern, SizesAndLimits)
{
    // The extent is a radius for the circle and a side for the square. At size 11 a diameter of
    // exactly 11 is refused, while a side of 11 is accepted.
    const struct {
        bool circular;
        int size;
        double extent;
        const char* error;  // null: accepted
    } cases[] = {
        {true, 11, 5.0, nullptr},
        {true, 11, 5.5, "Invalid arguments, diameter must be inferior to pattern size"},
        {true, 10, 3.0, "Pattern size must be odd"},
        {true, 0, 0.0, "Pattern size must be odd"},
        {false, 11, 11.0, nullptr},
        {false, 11, 11.5, "Invalid arguments, length must be inferior to pattern size"},
        {false, 10, 3.0, "Pattern size must be odd"},
    };
    for (const auto& c : cases) {
        const auto make = [&] {
            return std::unique_ptr<IKernel>(
                c.circular ? drw::getCircularTargetPattern(c.size, 1.0f, c.extent)
                           : drw::getSquareTargetPattern(c.size, 1.0f, c.extent));
        };
        if (c.error) {
            expectError([&] { make(); }, c.error);
            continue;
        }
        const std::unique_ptr<IKernel> k = make();
        EXPECT_EQ(k->getWidth(), c.size);
        EXPECT_EQ(k->getHeight(), c.size);
        EXPECT_EQ(k->getDataType(), IDataType(64));
        expectCentredAndSymmetric(*k);
    }
}

TEST(TargetPattern, DrawnShapeBeforeAndAfterTheBlur)
{
    // An alpha this large leaves the drawing as it is.
    const std::unique_ptr<IKernel> sharp(drw::getCircularTargetPattern(15, 1e6f, 4.0));
    // Partly covered edge pixels count by their share, so the sum is 255 times the disc area,
    // about 12818.
    EXPECT_NEAR(sum(*sharp), 255.0 * kPi * 16.0, 0.5);
    EXPECT_EQ(sharp->getValue(7, 7), 255.0);
    // A straight edge through the pixel's middle would give 127.5; the disc curves away from it
    // and covers slightly less.
    EXPECT_GT(sharp->getValue(7, 3), 100.0);  // the outline crosses this pixel's middle
    EXPECT_LT(sharp->getValue(7, 3), 127.5);
    EXPECT_EQ(sharp->getValue(0, 0), 0.0);
    expectCentredAndSymmetric(*sharp);

    // The blur keeps the grey-level mass (unit gain) when the kernel leaves
    // room around the disc.
    const std::unique_ptr<IKernel> soft(drw::getCircularTargetPattern(31, 0.8f, 4.0));
    expectCentredAndSymmetric(*soft);
    EXPECT_LT(soft->getValue(15, 15), 255.0);
    // This pixel is 7 from the centre, outside the radius 4, so its value comes from the blur.
    EXPECT_GT(soft->getValue(8, 15), 0.0);
    EXPECT_NEAR(sum(*soft), sum(*sharp), 1e-3 * sum(*sharp));

    const std::unique_ptr<IKernel> full(drw::getSquareTargetPattern(11, 1e6f, 11.0));
    EXPECT_EQ(sum(*full), 255.0 * 121);
    const std::unique_ptr<IKernel> square(drw::getSquareTargetPattern(11, 1e6f, 4.0));
    // Side 4 gives 9 full pixels, 12 halves and 4 quarters: 9 + 6 + 1 = 16.
    EXPECT_NEAR(sum(*square), 255.0 * 16, 1e-9);
    EXPECT_NEAR(square->getValue(3, 5), 127.5, 1e-9);  // edge column half covered
}
