/*
 * Checks two blur operators against references worked out separately: the blur of a cropped copy,
 * the Gaussian formula and a plain convolution. An operator is given its input image by pointer,
 * then its parameters through setters, and resetCheck brings the output up to date before pixels
 * are read. The region helper runs two operators with equal parameters, one on a region of the
 * source and one on a copied crop, and expects the same pixels. The last test covers the other
 * side of that protocol: a change made directly in the pixel memory has to be announced before
 * resetCheck acts on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/pixops/ICBlurImg.h"
#include "platform/pixops/IDBlurImg.h"
#include "platform/pixops/IImage.h"

namespace {

// A w x h Double image of seeded random values.
void randomImage(IImage& image, unsigned seed)
{
    // The seed fixes the engine's sequence, and pixels are drawn in raster order, so a failing
    // case repeats on the next run.
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> value(0.0, 255.0);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) image.setPixel(x, y, value(engine));
}

// The region [x0, x0 + w) x [y0, y0 + h) of source, the pixels outside it
// taking the nearest pixel of source.
void extendedCrop(const IImage& source, int x0, int y0, IImage& out)
{
    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x) {
            // With a source 30 wide and x0 = 22, x = 10 asks for column 32 and gets column 29;
            // with x0 = -3, x = 0 gets column 0.
            const int sx = std::clamp(x0 + x, 0, source.getWidth() - 1);
            const int sy = std::clamp(y0 + y, 0, source.getHeight() - 1);
            out.setPixel(x, y, source.getPixel(sx, sy));
        }
}

// The whole blur sees nothing but the crop. Agreement therefore means that source pixels just
// outside the region, such as column 4 for a region starting at 5, have no influence on the
// regional result. Both blurs must arrive with the same parameters, since nothing here sets them.
template <class Blur>
void expectRegionIsBlurOfCrop(Blur& regional, Blur& whole, const IImage& source, int x0, int y0,
                              int w, int h)
{
    IImage crop(ISize(w, h), IDataType::Double);
    extendedCrop(source, x0, y0, crop);
    // The parent is a local of this function, so the caller has to give this blur a new parent
    // before using it again.
    whole.setParent(&crop, 0);
    whole.resetCheck();
    // setParent takes a non-const pointer; the cast lets the helper keep a const source, which it
    // only reads.
    regional.setParent(const_cast<IImage*>(&source), 0);
    regional.setOffset(x0, y0);
    regional.setSize(w, h);
    regional.resetCheck();
    // A wrong size ends the helper here, before the loop reads pixels that may not exist.
    ASSERT_EQ(regional.getSize(), ISize(w, h));
    int ox, oy;
    regional.getOffset(ox, oy);
    EXPECT_EQ(ox, x0);
    EXPECT_EQ(oy, y0);
    // The tolerance is absolute. For values up to 255 it is a few dozen rounding steps of a
    // double, so small rounding differences pass while a wrongly chosen neighbour does not.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NEAR(regional.getPixel(x, y), whole.getPixel(x, y), 1e-12) << x << " " << y;
}

}  // namespace

TEST(IOpImg, BlurredRegionIsTheBlurOfTheCroppedInput)
{
    IImage source(ISize(30, 20), IDataType::Double);
    randomImage(source, 3);
    // One region lies inside, one is the full image, one runs past the right and bottom (22 + 14 =
    // 36 of 30 columns), and one starts left of and above the source.
    const struct {
        int x0, y0, w, h;
    } regions[] = {{5, 4, 12, 9}, {0, 0, 30, 20}, {22, 15, 14, 9}, {-3, -2, 6, 5}};
    for (const auto& r : regions) {
        IDBlurImg d, dWhole;
        d.setAlpha(0.7f);
        dWhole.setAlpha(0.7f);
        expectRegionIsBlurOfCrop(d, dWhole, source, r.x0, r.y0, r.w, r.h);
        ICBlurImg c, cWhole;
        c.setSigma(1.3);
        cWhole.setSigma(1.3);
        expectRegionIsBlurOfCrop(c, cWhole, source, r.x0, r.y0, r.w, r.h);
    }
}

// A UChar input does not make the output UChar: the result is Float until setDataType asks for
// another type.
TEST(IOpImg, OutputTypeFollowsSetDataType)
{
    IImage source(ISize(4, 4), IDataType::UChar);
    IDBlurImg blur(&source);
    blur.resetCheck();
    EXPECT_EQ(blur.getDataType(), IDataType::Float);
    blur.setDataType(IDataType::Double);
    blur.resetCheck();
    EXPECT_EQ(blur.getDataType(), IDataType::Double);
    EXPECT_THROW(blur.setSize(-1, 3), std::invalid_argument);
}

// With a single 1 in a zero image, the output is the kernel itself, each pixel being the product
// of a row tap and a column tap. The widest kernel here reaches 8 pixels from the centre at 20, so
// nothing is cut off by the 41-pixel image.
TEST(ICBlurImg, ImpulseGivesTheNormalisedSampledGaussian)
{
    const int size = 41, c = 20;
    // One blur through every sigma, and back, gives each sigma's own taps.
    ICBlurImg reused;
    // 0.8 comes back after 2.5, so taps kept from a larger kernel would show up in the reused
    // blur.
    for (double sigma : {0.01, 0.8, 2.5, 0.8}) {
        IImage image(ISize(size, size), IDataType::Double);
        image.setPixel(c, c, 1.0);
        ICBlurImg blur(&image);
        blur.setSigma(sigma);
        blur.resetCheck();
        // The image lives for one pass only, so the reused blur gets its new parent before
        // anything else is asked of it.
        reused.setParent(&image, 0);
        reused.setSigma(sigma);
        reused.resetCheck();
        // The reach is three sigmas rounded up, at least 1: 0.8 gives 3, 2.5 gives 8, and 0.01
        // gives 1, where the side taps underflow to 0 and the blur leaves the image as it is.
        const int radius = std::max(1, static_cast<int>(std::ceil(3 * sigma)));
        double norm = 0.0;
        // This is the sum of the taps in one dimension; the two-dimensional kernel is a product of
        // two such rows, so it is divided by the square.
        for (int k = -radius; k <= radius; ++k) norm += std::exp(-0.5 * k * k / (sigma * sigma));
        double sum = 0.0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int dx = x - c, dy = y - c;
                const double expected =
                    std::abs(dx) > radius || std::abs(dy) > radius
                        ? 0.0
                        : std::exp(-0.5 * (dx * dx + dy * dy) / (sigma * sigma)) / (norm * norm);
                ASSERT_NEAR(blur.getPixel(x, y), expected, 1e-14) << sigma << " " << x << " " << y;
                ASSERT_EQ(reused.getPixel(x, y), blur.getPixel(x, y)) << sigma;
                sum += blur.getPixel(x, y);
            }
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
    ICBlurImg blur;
    // NaN fails every comparison, so a check for sigma <= 0 alone would let it through.
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_THROW(blur.setSigma(bad), std::invalid_argument);
    // No call on this blur succeeded, so 1.0 is the default, and a refused sigma leaves it in
    // place.
    EXPECT_EQ(blur.getSigma(), 1.0);
}

// The blur against a plain separable convolution summing each output in the
// order of its taps, rows then columns, edges extended: the same doubles to
// the bit, on sizes around the vector widths.
TEST(ICBlurImg, EqualsThePlainConvolutionToTheBit)
{
    unsigned seed = 5;
    for (double sigma : {0.3, 1.0, 1.7})
        for (int w : {1, 3, 4, 7, 8, 13, 16, 31, 33})
            for (int h : {1, 2, 5, 9, 12}) {
                IImage image(ISize(w, h), IDataType::Double);
                randomImage(image, seed++);
                // Sigma 1.7 reaches 6 pixels, more than the smallest widths and heights, so there
                // a tap row runs off both edges at once.
                const int radius = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
                std::vector<double> taps;
                double total = 0.0;
                for (int k = -radius; k <= radius; ++k) {
                    // The form of this expression matters: k * k / (sigma * sigma) can differ in
                    // the last bit, and the comparison below is exact.
                    taps.push_back(std::exp(-0.5 * (k / sigma) * (k / sigma)));
                    total += taps.back();
                }
                // Dividing and multiplying by a reciprocal round differently, so this stays a
                // division.
                for (double& t : taps) t /= total;
                std::vector<double> rows(static_cast<std::size_t>(w) * h), out(rows.size());
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        double v = 0.0;
                        for (int k = -radius; k <= radius; ++k)
                            v += taps[k + radius] * image.getPixel(std::clamp(x + k, 0, w - 1), y);
                        rows[static_cast<std::size_t>(y) * w + x] = v;
                    }
                // The column pass reads rows above and below the current one, so the row pass has
                // to be complete first.
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        double v = 0.0;
                        for (int k = -radius; k <= radius; ++k)
                            v +=
                                taps[k + radius] *
                                rows[static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w + x];
                        out[static_cast<std::size_t>(y) * w + x] = v;
                    }
                ICBlurImg blur(&image);
                blur.setSigma(sigma);
                blur.resetCheck();
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(blur.getPixel(x, y), out[static_cast<std::size_t>(y) * w + x])
                            << sigma << " " << w << "x" << h << " at " << x << " " << y;
            }
}

// With an unread border: the values farther than the border from every
// edge are the whole blur's to the bit (borders below, at and past the
// taps' reach, sizes around the vector widths), the others 0; a border that
// leaves nothing gives zeros, and setting the border again makes the whole
// output.
TEST(ICBlurImg, UnreadBorderKeepsTheInsideToTheBitAndZerosTheRest)
{
    unsigned seed = 11;
    // The reaches are 2, 6 and 13 pixels, so borders 5, 6 and 14 fall just below, at and past one
    // of them. Border 30 leaves nothing even at width 40.
    for (double sigma : {0.6, 1.7, 4.2})
        for (int border : {1, 3, 5, 6, 14, 30})
            for (int w : {5, 13, 16, 29, 40})
                for (int h : {4, 9, 17, 33}) {
                    IImage image(ISize(w, h), IDataType::Float);
                    randomImage(image, seed++);
                    ICBlurImg whole(&image), inside(&image);
                    whole.setSigma(sigma);
                    inside.setSigma(sigma);
                    inside.setUnreadBorder(border);
                    whole.resetCheck();
                    inside.resetCheck();
                    ASSERT_EQ(inside.getSize(), whole.getSize());
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            // For width 13 and border 5, columns 5 to 7 are read.
                            const bool read = x >= border && x < w - border && y >= border &&
                                              y < h - border;
                            ASSERT_EQ(inside.getPixel(x, y), read ? whole.getPixel(x, y) : 0.0)
                                << sigma << " " << border << " " << w << "x" << h << " at " << x
                                << " " << y;
                        }
                }
    IImage image(ISize(20, 20), IDataType::Float);
    randomImage(image, 3);
    ICBlurImg whole(&image), blur(&image);
    blur.setUnreadBorder(4);
    blur.resetCheck();
    // Pixel (0, 0) lay in the border of the first run, so it matches only if removing the border
    // causes a new computation.
    blur.setUnreadBorder(0);
    whole.resetCheck();
    blur.resetCheck();
    EXPECT_EQ(blur.getPixel(0, 0), whole.getPixel(0, 0));
    EXPECT_EQ(blur.getUnreadBorder(), 0);
    EXPECT_THROW(blur.setUnreadBorder(-1), std::invalid_argument);
}

TEST(IObject, SetAlteredAnnouncesPixelsWrittenBehindTheImagesBack)
{
    std::vector<float> pixels(9, 0.0f);
    // The image works directly on the vector's memory, so the vector must outlive it and must not
    // reallocate.
    IImage image(pixels.data(), ISize(3, 3), IDataType::Float);
    ICBlurImg blur(&image);
    // At this sigma the side taps underflow to 0, so the output repeats the input and 10 can be
    // expected unchanged.
    blur.setSigma(0.01);
    blur.resetCheck();
    pixels[4] = 10.0f;
    blur.resetCheck();
    EXPECT_EQ(blur.getPixel(1, 1), 0.0);  // nothing told the blur
    image.setAltered(IObject::kDataPtrAltered);
    blur.resetCheck();
    EXPECT_NEAR(blur.getPixel(1, 1), 10.0, 1e-9);
}
