/*
 * Compares the recursive-style smoother's output with a closed formula, then checks borders,
 * updating and refused arguments. An impulse image exposes the filter's response directly, and a
 * constant image shows whether the weights still sum to 1 near the edges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/pixops/IDBlurImg.h"
#include "platform/pixops/IImage.h"

namespace {

// Continuous-form response of the smoother along one axis, normalised so that
// its samples sum to 1 over all integers.
double response(double alpha, int n)
{
    // The sum of (alpha |n| + 1) q^|n| over all integers is (1 + 2 alpha q - q^2) / (1 - q)^2; k
    // is its inverse.
    const double q = std::exp(-alpha);
    const double k = (1 - q) * (1 - q) / (1 + 2 * alpha * q - q * q);
    return k * (alpha * std::abs(n) + 1) * std::pow(q, std::abs(n));
}

}  // namespace

TEST(IDBlurImg, ImpulseGivesTheSeparableClosedFormResponse)
{
    // The impulse sits 50 pixels from each border. Even at alpha 0.5 the response there has fallen
    // by about e^-25, so the borders hardly touch the sum.
    const int size = 101, c = 50;
    for (float alpha : {0.5f, 1.0f, 2.5f}) {
        IImage image(ISize(size, size), IDataType::Double);
        image.setPixel(c, c, 1.0);
        IDBlurImg blur(&image);
        blur.setAlpha(alpha);
        blur.resetCheck();
        ASSERT_EQ(blur.getSize(), image.getSize());
        double sum = 0.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double v = blur.getPixel(x, y);
                sum += v;
                if (std::abs(x - c) <= 6 && std::abs(y - c) <= 6) {
                    EXPECT_NEAR(v, response(alpha, x - c) * response(alpha, y - c), 1e-12)
                        << alpha << " " << x << " " << y;
                }
            }
        EXPECT_NEAR(sum, 1.0, 1e-9) << alpha;
    }
}

TEST(IDBlurImg, ConstantImageStaysConstantUpToTheBorders)
{
    IImage image(ISize(7, 4), IDataType::UChar);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, 200.0);
    IDBlurImg blur(&image);
    // A small alpha on a 7 x 4 image spreads the response well past the edges, so a wrong border
    // rule would show.
    blur.setAlpha(0.3f);
    blur.resetCheck();
    EXPECT_EQ(blur.getDataType(), IDataType::Float);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x) EXPECT_NEAR(blur.getPixel(x, y), 200.0, 1e-3);
}

TEST(IDBlurImg, ResetCheckFollowsTheSourceAndTheAlpha)
{
    IImage image(ISize(9, 9), IDataType::Double);
    image.setPixel(4, 4, 1.0);
    IDBlurImg blur(&image);
    blur.setAlpha(1.0f);
    blur.resetCheck();
    const double before = blur.getPixel(4, 4);
    EXPECT_NEAR(before, response(1.0, 0) * response(1.0, 0), 1e-9);

    // Changing the source recomputes nothing by itself; the output keeps its old value until
    // resetCheck.
    image.setPixel(4, 4, 2.0);
    EXPECT_EQ(blur.getPixel(4, 4), before);  // stale until resetCheck
    blur.resetCheck();
    EXPECT_NEAR(blur.getPixel(4, 4), 2.0 * before, 1e-12);

    blur.setAlpha(4.0f);
    blur.resetCheck();
    // The impulse is still 2, and the filter is linear, hence the factor.
    EXPECT_NEAR(blur.getPixel(4, 4), 2.0 * response(4.0, 0) * response(4.0, 0), 1e-9);
}

TEST(IDBlurImg, BadUseIsRefused)
{
    IImage image(ISize(3, 3), IDataType::Double);
    IDBlurImg blur(&image);
    for (float alpha : {0.0f, -1.0f, NAN, INFINITY})
        EXPECT_THROW(blur.setAlpha(alpha), std::invalid_argument) << alpha;
    // Refused values leave the previous alpha in place.
    EXPECT_EQ(blur.getAlpha(), 1.0f);
    IDBlurImg orphan(nullptr);
    EXPECT_THROW(orphan.resetCheck(), std::logic_error);
    // An operator cannot be its own input.
    EXPECT_THROW(blur.setParent(&blur, 0), std::invalid_argument);
}
