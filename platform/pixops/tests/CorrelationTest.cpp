/*
 * Tests block reduction, correlation scores, the search for maxima, and the coarse-to-fine search
 * that combines them. The correlation tests paste one synthetic pattern into a noisy scene at
 * known centres, so the right positions are known beforehand. Scores are compared with a direct
 * computation of the normalised cross-correlation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/pixops/ICorrelationImg.h"
#include "platform/pixops/IImage.h"
#include "platform/pixops/IKernel.h"
#include "platform/pixops/ILocalMaxima.h"
#include "platform/pixops/IMultiResCorrel.h"
#include "platform/pixops/IReductionImg.h"

namespace {

// A 15 x 15 pattern: a ring and an off-centre dot, so that no shift of it
// looks like itself.
std::vector<std::int16_t> pattern(int& size)
{
    size = 15;
    std::vector<std::int16_t> k(static_cast<std::size_t>(size) * size);
    for (int v = 0; v < size; ++v)
        for (int u = 0; u < size; ++u) {
            const double r = std::hypot(u - 7.0, v - 7.0);
            // The ring has radius 4.5 around (7, 7) and peaks near 200. The dot below is centred
            // on (9, 6), where the sum is about 154, so the values fit the 8-bit scenes they are
            // pasted into.
            double g = 20.0 + 180.0 * std::exp(-(r - 4.5) * (r - 4.5) / 2.0);
            g += 120.0 * std::exp(-(std::pow(u - 9.0, 2) + std::pow(v - 6.0, 2)) / 1.5);
            k[static_cast<std::size_t>(v) * size + u] = static_cast<std::int16_t>(std::lround(g));
        }
    return k;
}

// The pattern pasted with its centre at each position over a noisy background.
void scene(IImage& image, const std::vector<std::int16_t>& k, int size,
           const std::vector<std::pair<int, int>>& centres)
{
    // The fixed seed repeats the same background on each run. Its range of 15 to 25 surrounds the
    // pattern's own base level of 20.
    std::mt19937 engine(9);
    std::uniform_int_distribution<int> noise(15, 25);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) image.setPixel(x, y, noise(engine));
    // A 15-wide pattern centred on 20 covers 13 to 27. Centres must lie at least 7 pixels from
    // each edge, because setPixel throws outside the image.
    for (auto [cx, cy] : centres)
        for (int v = 0; v < size; ++v)
            for (int u = 0; u < size; ++u)
                image.setPixel(cx - size / 2 + u, cy - size / 2 + v, k[static_cast<std::size_t>(v) * size + u]);
}

// Normalised cross-correlation computed from its definition.
double ncc(const IImage& image, const IKernel& kernel, int cx, int cy)
{
    // The window starts (kw - 1) / 2 before the centre, 7 pixels for a width of 15, which matches
    // how scene places the pattern. The window must lie inside the image.
    const int kw = kernel.getWidth(), kh = kernel.getHeight();
    const int n = kw * kh;
    double mi = 0, mk = 0;
    for (int v = 0; v < kh; ++v)
        for (int u = 0; u < kw; ++u) {
            mi += image.getPixel(cx - (kw - 1) / 2 + u, cy - (kh - 1) / 2 + v);
            mk += kernel.getValue(u, v);
        }
    mi /= n;
    mk /= n;
    double sik = 0, sii = 0, skk = 0;
    for (int v = 0; v < kh; ++v)
        for (int u = 0; u < kw; ++u) {
            const double i = image.getPixel(cx - (kw - 1) / 2 + u, cy - (kh - 1) / 2 + v) - mi;
            const double k = kernel.getValue(u, v) - mk;
            sik += i * k;
            sii += i * i;
            skk += k * k;
        }
    // Both the window and the kernel must vary: a constant one makes the divisor 0. A brightness
    // offset or a positive gain of the image leaves the score unchanged.
    return sik / std::sqrt(sii * skk);
}

}  // namespace

TEST(IReductionImg, MeansEachBlockOfItsRegion)
{
    // Each pixel holds 10 y + x, so a value tells its position: 44 is column 4, row 4.
    IImage image(ISize(7, 5), IDataType::UChar);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) image.setPixel(x, y, 10 * y + x);
    IReductionImg reduction(&image);
    reduction.resetCheck();
    EXPECT_EQ(reduction.getDataType(), IDataType::Short);
    // Blocks of 2 x 2 fit three times in 7 columns and twice in 5 rows; the odd last column and
    // row are dropped.
    ASSERT_EQ(reduction.getSize(), ISize(3, 2));
    // Block (1, 1) holds 22, 23, 32, 33.
    EXPECT_EQ(reduction.getPixel(1, 1), 28.0);  // 27.5, rounded to the even neighbour
    reduction.factor = 3;
    reduction.method = 0;
    reduction.setAltered(1);
    reduction.setOffset(1, 1);
    reduction.setSize(2, 2);
    reduction.resetCheck();
    ASSERT_EQ(reduction.getSize(), ISize(2, 2));
    // With offset 1 and factor 3, block 1 starts at 1 + 1 * 3 = 4 on each axis.
    EXPECT_EQ(reduction.getPixel(1, 1), 44.0);  // top-left pixel (4, 4)
    EXPECT_EQ(reduction.getPixel(1, 0), 14.0);
    // Block (4..6, 4..6) reaches past the last row: row 4 extends.
    reduction.method = 1;
    reduction.setAltered(1);
    reduction.resetCheck();
    // Row 4 stands in for the rows below it, so the mean is that of 44, 45 and 46.
    EXPECT_EQ(reduction.getPixel(1, 1), 45.0);
}

TEST(ICorrelationImg, ScoresAreTheNormalisedCrossCorrelation)
{
    int size;
    const std::vector<std::int16_t> k = pattern(size);
    const IKernel kernel(IDataType::Short, k.data(), size, size);
    IImage image(ISize(60, 40), IDataType::UChar);
    scene(image, k, size, {{20, 15}});
    ICorrelationImg correl(&image);
    correl.setKernel(&kernel);
    correl.byteScores = false;
    correl.setAltered(1);
    // Output pixels are counted from this offset: image position (20, 15) is read at (15, 12).
    correl.setOffset(5, 3);
    correl.setSize(40, 30);
    correl.resetCheck();
    EXPECT_EQ(correl.getDataType(), IDataType::Float);
    EXPECT_NEAR(correl.getPixel(15, 12), 1.0, 1e-6);  // the pattern's own place
    // The points cover plain background as well as (17, 14), where the window overlaps the pattern
    // off its centre.
    for (auto [x, y] : {std::pair{10, 10}, {17, 14}, {30, 20}})
        EXPECT_NEAR(correl.getPixel(x - 5, y - 3), ncc(image, kernel, x, y), 1e-6) << x << " " << y;
    // scoreAt takes image coordinates, without the offset, and is held to a tighter tolerance than
    // the Float pixels.
    EXPECT_NEAR(correl.scoreAt(22, 16), ncc(image, kernel, 22, 16), 1e-12);
    // Where the pattern leaves the image: -1.
    EXPECT_EQ(correl.getPixel(0, 0), -1.0);
    // The window around column 59 would reach column 66, past the last one.
    EXPECT_EQ(correl.scoreAt(59, 20), -1.0);
}

TEST(ILocalMaxima, KeepsTheBestStrictMaxima)
{
    IImage scores(ISize(8, 6), IDataType::Float);
    scores.setPixel(1, 1, 0.5);
    scores.setPixel(5, 1, 0.9);
    scores.setPixel(6, 1, 0.9);  // a plateau counts once, at its first pixel
    scores.setPixel(3, 4, 0.7);
    // This pixel touches the 0.7 at (3, 4), so it is not a maximum and three remain.
    scores.setPixel(3, 3, 0.2);
    ILocalMaxima maxima;
    maxima.setParent(&scores, 0);
    const std::vector<ILocalMaxima::Maximum> all = maxima.getMaxima();
    ASSERT_EQ(all.size(), 3u);
    // The scores went through a Float image, so the exact comparison needs 0.9f widened to double,
    // not 0.9.
    EXPECT_EQ(all[0], (ILocalMaxima::Maximum{static_cast<double>(0.9f), 5, 1}));
    EXPECT_EQ(all[1], (ILocalMaxima::Maximum{static_cast<double>(0.7f), 3, 4}));
    // init limits how many maxima are returned; the 0.5 is the one that drops out.
    maxima.init(2);
    EXPECT_EQ(maxima.getMaxima().size(), 2u);
    EXPECT_THROW(maxima.init(-1), std::invalid_argument);
}

TEST(IMultiResCorrel, FindsEveryCopyOfThePattern)
{
    int size;
    const std::vector<std::int16_t> k = pattern(size);
    const IKernel kernel(IDataType::Short, k.data(), size, size);
    const std::vector<std::pair<int, int>> centres = {{20, 17}, {61, 22}, {37, 50}};
    IImage image(ISize(90, 70), IDataType::UChar);
    scene(image, k, size, centres);

    // The coarse kernel: the pattern reduced by 2 without its first reduced
    // row and column, 7 x 7 (the correlation detector's convention).
    IImage kernelImage(const_cast<void*>(kernel.getData()), ISize(size, size), IDataType::Short);
    // The reduction works on images, so the kernel's values are wrapped as one first.
    IReductionImg reduced(&kernelImage);
    reduced.resetCheck();
    std::vector<std::int16_t> tile(49);
    reduced.getSubTile(1, 1, 7, 7, tile.data(), 0, 0, 7, 7);
    const IKernel coarse(IDataType::Short, tile.data(), 7, 7);

    IMultiResCorrel correl;
    correl.setParent(&image, 0);
    correl.getCoarseCorrelation()->setKernel(&coarse);
    correl.getCoarseCorrelation()->byteScores = false;
    correl.getCoarseCorrelation()->setAltered(1);
    correl.getFineCorrelation()->setKernel(&kernel);
    // As many candidates as there are copies, so a false maximum in the coarse scores would push
    // out a real one and fail the test.
    correl.getLocalMaxima()->init(3);
    const std::vector<IMultiResCorrel::Score> scores = correl.getScores();
    ASSERT_EQ(scores.size(), 3u);
    for (const auto& [cx, cy] : centres) {
        bool found = false;
        // A score holds its value first, then x and y in pixels of the full image. A hit must lie
        // within half a pixel of the centre and score above 0.99.
        for (const auto& s : scores)
            if (std::abs(s[1] - cx) < 0.5 && std::abs(s[2] - cy) < 0.5) found = s[0] > 0.99;
        EXPECT_TRUE(found) << cx << " " << cy;
    }
    // Scores come best first.
    for (std::size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i - 1][0], scores[i][0]);

    // With the region flag, only the region is searched (offset in pixels,
    // size in reduced pixels).
    correl.regionFlag = true;
    correl.setAltered(1);
    // At a reduction of 2 the region spans 50 x 50 pixels, columns 40 to 89 and rows 0 to 49. Of
    // the three centres only (61, 22) lies in it, so it must come first.
    correl.getReduction()->setOffset(40, 0);
    correl.getReduction()->setSize(25, 25);
    const std::vector<IMultiResCorrel::Score> inRegion = correl.getScores();
    ASSERT_FALSE(inRegion.empty());
    EXPECT_NEAR(inRegion[0][1], 61.0, 0.5);
    EXPECT_NEAR(inRegion[0][2], 22.0, 0.5);
    EXPECT_GT(inRegion[0][0], 0.99);
}
