/*
 * Pastes a synthetic ring-and-dot pattern into a noisy image and checks that the correlation
 * detector finds it again at the known centres. The same grey levels serve as the detector's
 * kernel and as the image content, so each pasted copy matches the kernel. The tests go from the
 * reduced kernel that init builds, through the region handed to the reduction image, to full
 * scans, which need init and setImage first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/pixops/IImage.h"
#include "platform/pixops/IKernel.h"
#include "platform/pixops/IMultiResCorrel.h"
#include "targets/detection/CorrelTargetDetector.h"
#include "targets/detection/SpotKitError.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// A w x h pattern of a ring with a dot off its centre (no shift of it looks
// like itself), grey levels 20 to 250.
std::vector<std::int16_t> pattern(int w, int h)
{
    std::vector<std::int16_t> k(static_cast<std::size_t>(w) * h);
    // Integer division puts the centre on a whole pixel even for even sizes: w = 20 gives 9, not
    // 9.5. paste() uses the same (w - 1) / 2, so the pattern's centre lands exactly on the pixel
    // asked for.
    const double cx = (w - 1) / 2, cy = (h - 1) / 2;
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u) {
            const double r = std::hypot(u - cx, v - cy);
            const double g = 20 + 180 * std::exp(-(r - 5) * (r - 5) / 2) +
                             50 * std::exp(-(std::pow(u - cx - 2, 2) + std::pow(v - cy + 1, 2)) / 1.5);
            k[static_cast<std::size_t>(v) * w + u] = static_cast<std::int16_t>(std::lround(g));
        }
    return k;
}

void paste(IImage& image, const std::vector<std::int16_t>& k, int w, int h, int cx, int cy)
{
    // There is no clipping here: the caller keeps the whole pattern inside the image. A 17 x 17
    // pattern at (100, 70) covers x 92 to 108 and y 62 to 78.
    for (int v = 0; v < h; ++v)
        for (int u = 0; u < w; ++u)
            image.setPixel(cx - (w - 1) / 2 + u, cy - (h - 1) / 2 + v, k[static_cast<std::size_t>(v) * w + u]);
}

}  // namespace

TEST(CorrelTargetDetector, ReducedKernelSizesAreOdd)
{
    // The expected sizes are half the full ones, rounded down, less one where that is even: 20
    // gives 10, then 9, while 15 gives 7 at once. An odd size leaves a middle pixel.
    for (auto [w, h, rw, rh] : {std::tuple{20, 15, 9, 7}, {21, 21, 9, 9}, {17, 12, 7, 5}}) {
        const std::vector<std::int16_t> k = pattern(w, h);
        IKernel kernel(IDataType::Short, k.data(), w, h);
        tgt::CorrelTargetDetector d;
        d.init(2, &kernel);
        const IKernel* coarse = d.getMultiResCorrel()->getCoarseCorrelation()->getKernel();
        ASSERT_NE(coarse, nullptr);
        EXPECT_EQ(coarse->getWidth(), rw);
        EXPECT_EQ(coarse->getHeight(), rh);
        EXPECT_EQ(coarse->getDataType(), IDataType::Short);
        EXPECT_FALSE(d.getMultiResCorrel()->getCoarseCorrelation()->byteScores);
        EXPECT_EQ(d.getMultiResCorrel()->getFineCorrelation()->getKernel()->getWidth(), w);
        // Element (0, 0) of the reduced kernel: the mean of pattern pixels (2..3, 2..3).
        const double mean = (k[2 * w + 2] + k[2 * w + 3] + k[3 * w + 2] + k[3 * w + 3]) / 4.0;
        // The mean is a multiple of a quarter, so ties occur; nearbyint in the default rounding
        // mode takes them to the even value, 100.5 to 100.
        EXPECT_EQ(coarse->getValue(0, 0), std::nearbyint(mean));
    }
}

TEST(CorrelTargetDetector, RegionGoesToTheReductionInReducedPixels)
{
    tgt::CorrelTargetDetector d;
    IReductionImg* reduction = d.getMultiResCorrel()->getReduction();
    EXPECT_EQ(reduction->factor, 2);
    d.setROI(0, 0, 101, 51);
    EXPECT_TRUE(d.getMultiResCorrel()->regionFlag);
    IImage image(ISize(200, 100), IDataType::UChar);
    reduction->setParent(&image, 0);
    reduction->resetCheck();
    // Odd extents round down: 101 x 51 image pixels become 50 x 25 reduced ones. The region was
    // set before the reduction had a parent image and still applies.
    EXPECT_EQ(reduction->getSize(), ISize(50, 25));
    d.setROI(10, 8, 30, 20);
    int ox, oy;
    reduction->getOffset(ox, oy);
    // The offset stays in pixels of the parent image, 10 and not 5; only the size is halved.
    EXPECT_EQ(ox, 10);
    EXPECT_EQ(oy, 8);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { d.setROI(4, 4, 4, 9); }, "Invalid ROI"));
    d.resetROI();
    EXPECT_FALSE(d.getMultiResCorrel()->regionFlag);
    reduction->getOffset(ox, oy);
    EXPECT_EQ(ox, 0);
}

TEST(CorrelTargetDetector, FindsThePatternsBestFirst)
{
    const int w = 17, h = 17;
    const std::vector<std::int16_t> k = pattern(w, h);
    IKernel kernel(IDataType::Short, k.data(), w, h);
    IImage image(ISize(120, 90), IDataType::UChar);
    std::mt19937 engine(3);
    std::uniform_int_distribution<int> noise(10, 30);
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x) image.setPixel(x, y, noise(engine));
    const std::vector<std::pair<int, int>> centres = {{25, 20}, {80, 30}, {50, 65}, {100, 70}};
    // The four 17 x 17 squares neither overlap nor leave the image, and they replace the noise
    // under them.
    for (auto [x, y] : centres) paste(image, k, w, h, x, y);

    tgt::CorrelTargetDetector d;
    d.init(2, &kernel);
    d.setImage(&image);
    d.setNbTargets(4);
    d.scan();
    ASSERT_EQ(d.getTargets().size(), 4u);
    for (auto [x, y] : centres) {
        // Exactly one hit for each centre, with four targets in total, rules out two reports of
        // one pattern.
        int found = 0;
        for (const tgt::Target& t : d.getTargets())
            if (std::abs(t.getMainFeature().x - x) < 0.5 && std::abs(t.getMainFeature().y - y) < 0.5) ++found;
        EXPECT_EQ(found, 1) << x << " " << y;
    }
    EXPECT_EQ(d.getTargets()[0].width, -1.0);
    EXPECT_EQ(d.getTargets()[0].getIdentity(), "");
    d.setNbTargets(3);
    d.scan();
    // Three, not seven: a new scan replaces the earlier results.
    EXPECT_EQ(d.getTargets().size(), 3u);
    // Within a region: the pattern there only, in image coordinates.
    d.setROI(60, 10, 110, 50);
    d.scan();
    // Only the centre (80, 30) lies in this region, but up to three targets may still be returned,
    // so the test looks at the first, which is the best.
    ASSERT_FALSE(d.getTargets().empty());
    EXPECT_NEAR(d.getTargets()[0].getMainFeature().x, 80.0, 0.5);
    EXPECT_NEAR(d.getTargets()[0].getMainFeature().y, 30.0, 0.5);

    // Copying takes the operators away from d: the copy can scan, and d throws from then on.
    tgt::CorrelTargetDetector copy(d);
    copy.scan();
    EXPECT_FALSE(copy.getTargets().empty());
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { d.scan(); }, "Detector operators were moved to a copy"));
}
