/*
 * Checks a detector that finds the points where four alternating quadrants meet, using synthetic
 * 140 x 80 images. corners() draws the scene, scan() fills the target list, and points() reduces
 * that list to coordinates that are held against the drawn centres. The first test covers default
 * settings, half-pixel accuracy and regions of interest; the second covers masks, a flat image and
 * what copying does to the operators. In both, setImage() comes before the first scan().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/pixops/IGroupPointsNeighborhoodMethod.h"
#include "platform/pixops/IImage.h"
#include "platform/pixops/ISpokeDirectionImg.h"
#include "targets/detection/SpokeTargetDetector.h"
#include "targets/detection/SpotKitError.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// Corners of four alternating quadrants at each centre, sampled 4 x 4 per pixel.
void corners(IImage& image, const std::vector<std::pair<double, double>>& centres)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            // Counts samples out of 16, so edge pixels turn grey and carry the fraction of a
            // centre such as 40.3: n = 0 gives 30, n = 8 gives 130, n = 16 gives 230.
            int n = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    // Samples lie symmetrically about the integer coordinate, which is therefore
                    // the pixel's middle: x = 40 is sampled at 39.625, 39.875, 40.125 and 40.375.
                    const double px = x - 0.375 + 0.25 * i, py = y - 0.375 + 0.25 * j;
                    // Nearest centre decides.
                    double best = 1e9;
                    bool dark = false;
                    for (auto [cx, cy] : centres) {
                        const double d = std::hypot(px - cx, py - cy);
                        if (d < best) {
                            best = d;
                            // True in the upper right and lower left quadrants, with y growing
                            // downwards.
                            dark = (px < cx) != (py < cy);
                        }
                    }
                    n += dark;
                }
            image.setPixel(x, y, 30.0 + 200.0 * n / 16.0);
        }
}

std::vector<std::pair<double, double>> points(tgt::SpokeTargetDetector& d)
{
    std::vector<std::pair<double, double>> out;
    for (const tgt::Target& t : d.getTargets()) out.emplace_back(t.getMainFeature().x, t.getMainFeature().y);
    return out;
}

}  // namespace

TEST(SpokeTargetDetector, FindsSpokeCentresInImageCoordinates)
{
    IImage image(ISize(140, 80), IDataType::UChar);
    corners(image, {{40.3, 35.6}, {105.5, 40.2}});
    tgt::SpokeTargetDetector d;
    EXPECT_EQ(d.getSpokeOp()->radius, 10);
    EXPECT_EQ(d.getSpokeOp()->innerRadius, 2);
    EXPECT_EQ(d.getSpokeOp()->minGradient, 30);
    EXPECT_EQ(d.getGroupOp()->minScore, 80);
    EXPECT_EQ(d.getGroupOp()->distance, 10);
    d.setImage(&image);
    d.resetROI();
    d.scan();
    std::vector<std::pair<double, double>> found = points(d);
    ASSERT_EQ(found.size(), 2u);
    // Pairs sort by x first, so the checks below don't depend on the order in which targets are
    // reported.
    std::sort(found.begin(), found.end());
    EXPECT_NEAR(found[0].first, 40.3, 0.5);
    EXPECT_NEAR(found[0].second, 35.6, 0.5);
    EXPECT_NEAR(found[1].first, 105.5, 0.5);
    EXPECT_NEAR(found[1].second, 40.2, 0.5);
    // In a region at (80, 15): the second target, shifted back to the image.
    d.setROI(80, 15, 135, 70);
    d.scan();
    found = points(d);
    // The centre at x = 40.3 lies left of the region. The other one sits at (25.5, 25.2) within
    // it, so a result without the shift by (80, 15) would fail below.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].first, 105.5, 0.5);
    EXPECT_NEAR(found[0].second, 40.2, 0.5);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { d.setROI(5, 5, 4, 20); }, "Invalid ROI"));
}

TEST(SpokeTargetDetector, MaskLimitsTheSearchAndNullRestoresTheChain)
{
    IImage image(ISize(140, 80), IDataType::UChar);
    corners(image, {{40.3, 35.6}, {105.5, 40.2}});
    tgt::SpokeTargetDetector d;
    d.setImage(&image);
    d.scan();
    const std::vector<std::pair<double, double>> unmasked = points(d);
    ASSERT_EQ(unmasked.size(), 2u);
    // A mask over the left half only.
    IImage mask(ISize(140, 80), IDataType::UChar);
    // Marks columns 0 to 69, which keeps the centre at x = 40.3 and leaves out the one at 105.5.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 70; ++x) mask.setPixel(x, y, 1.0);
    d.setMaskImg(&mask);
    d.scan();
    ASSERT_EQ(points(d).size(), 1u);
    EXPECT_NEAR(points(d)[0].first, 40.3, 0.5);
    d.setMaskImg(nullptr);
    d.scan();
    // Exact comparison of doubles: once the mask is gone, the scan has to repeat the first result
    // bit for bit.
    EXPECT_EQ(points(d), unmasked);

    IImage flat(ISize(60, 60), IDataType::UChar);
    d.setImage(&flat);
    d.scan();
    EXPECT_TRUE(d.getTargets().empty());

    // Copying takes the operators away from d, so d can no longer scan or hand them out, while the
    // copy works in full.
    tgt::SpokeTargetDetector copy(d);
    copy.setImage(&image);
    copy.scan();
    EXPECT_EQ(points(copy), unmasked);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { d.scan(); }, "Detector operators were moved to a copy"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { d.getGroupOp(); }, "Detector operators were moved to a copy"));
    tgt::SpokeTargetDetector other;
    // No setImage() follows, so the assignment has to bring the image along with the operators.
    other = copy;
    other.scan();
    EXPECT_EQ(points(other), unmasked);
}
