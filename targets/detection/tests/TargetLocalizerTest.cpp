#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/processing/math/Matrix.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/AlsmSPD.h"
#include "targets/detection/BinLabelTargetDetector.h"
#include "targets/detection/GaussCannyAdaptativeSPD.h"
#include "targets/detection/GaussSPD.h"
#include "targets/detection/SpotKitError.h"
#include "targets/detection/TanhDistSPD.h"
#include "targets/detection/TargetLocalizer.h"
#include "targets/detection/tests/SpotKitTestHelpers.h"
#include "testing/TestSupport.h"

using spottest::Scene;
using testsupport::raises;

namespace {

// Five Gaussian spots and a 1-pixel speck, on a 120 x 90 Float image.
struct Spots {
    Scene scene{120, 90};
    std::vector<std::pair<double, double>> centres = {
        {20.3, 15.7}, {60.6, 20.2}, {95.45, 30.9}, {30.1, 60.35}, {80.8, 70.55}};
    Spots()
    {
        for (auto [x, y] : centres) scene.spot(x, y, 1.2);
        scene.values[static_cast<std::size_t>(5 * 120 + 110)] = 150.0;
        scene.render();
    }
};

}  // namespace

TEST(TargetLocalizer, WithoutSubPixelModeItMatchesTheBinaryLabelDetector)
{
    Spots spots;
    tgt::TargetLocalizer localizer;
    EXPECT_EQ(localizer.getMinArea(), 4u);
    EXPECT_EQ(localizer.getIntensityThreshold(), 30.0);
    EXPECT_EQ(localizer.getSubPixelMode(), tgt::NoSubPixel);
    EXPECT_EQ(localizer.getSubPixelDetector(), nullptr);
    localizer.setImage(&spots.scene.image);
    localizer.scan();
    tgt::BinLabelTargetDetector binary;
    binary.setImage(&spots.scene.image);
    binary.scan();
    ASSERT_EQ(localizer.getTargets().size(), 5u);
    ASSERT_EQ(binary.getTargets().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const tgt::Target& l = localizer.getTargets()[i];
        const tgt::Target& b = binary.getTargets()[i];
        EXPECT_NEAR(l.getMainFeature().x, b.getMainFeature().x, 1e-12);
        EXPECT_NEAR(l.getMainFeature().y, b.getMainFeature().y, 1e-12);
        EXPECT_EQ(l.width, b.width);
        EXPECT_EQ(l.getIdentity(), "");
    }
    // The speck: invalid for the binary detector, dropped by the localizer.
    EXPECT_EQ(binary.getInvalidTargets().size(), 1u);
}

TEST(TargetLocalizer, SubPixelModesRefineEveryBlob)
{
    Spots spots;
    for (tgt::SubPixelMode mode : {tgt::GaussSubPixel, tgt::GaussCannySubPixel}) {
        tgt::TargetLocalizer localizer;
        localizer.setSubPixelMode(mode);
        localizer.setBlurringFactor(mode == tgt::GaussSubPixel ? 1.2 : 1.0);
        localizer.setImage(&spots.scene.image);
        localizer.scan();
        ASSERT_EQ(localizer.getTargets().size(), 5u) << mode;
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(localizer.getTargets()[i].getMainFeature().x, spots.centres[i].first, 0.005);
            EXPECT_NEAR(localizer.getTargets()[i].getMainFeature().y, spots.centres[i].second, 0.005);
        }
    }
    // Thresholds: a refinement at exactly the std threshold is kept, a
    // tighter threshold drops it, so does a tighter RMS threshold.
    tgt::TargetLocalizer localizer;
    localizer.setSubPixelMode(tgt::GaussSubPixel);
    localizer.setImage(&spots.scene.image);
    localizer.setROI(10, 5, 35, 30);
    tgt::GaussSPD& gauss = *static_cast<tgt::GaussSPD*>(localizer.getSubPixelDetector());
    localizer.scan();
    ASSERT_EQ(localizer.getTargets().size(), 1u);
    const Matrix& cov = gauss.getCenterCov();
    const double worst = std::max(std::sqrt(cov[0][0]), std::sqrt(cov[1][1]));
    localizer.setStdThreshold(worst);
    localizer.scan();
    EXPECT_EQ(localizer.getTargets().size(), 1u);
    localizer.setStdThreshold(std::nextafter(worst, 0.0));
    localizer.scan();
    EXPECT_EQ(localizer.getTargets().size(), 0u);
    localizer.setStdThreshold(0.1);
    localizer.setRMSThreshold(gauss.getGreyLevelRMS() * 0.5);
    localizer.scan();
    EXPECT_EQ(localizer.getTargets().size(), 0u);
}

TEST(TargetLocalizer, ModeSwitchesCreateDetectorsOnlyOnAChangeOfModel)
{
    tgt::TargetLocalizer localizer;
    localizer.setSubPixelMode(tgt::GaussSubPixel);
    tgt::SubPixelDetector* gauss = localizer.getSubPixelDetector();
    ASSERT_NE(dynamic_cast<tgt::GaussSPD*>(gauss), nullptr);
    localizer.setSubPixelMode(tgt::NoSubPixel);
    EXPECT_EQ(localizer.getSubPixelDetector(), gauss);
    localizer.setSubPixelMode(tgt::GaussSubPixel);
    EXPECT_EQ(localizer.getSubPixelDetector(), gauss);
    localizer.setSubPixelMode(tgt::GaussCannySubPixel);
    EXPECT_NE(dynamic_cast<tgt::GaussCannyAdaptativeSPD*>(localizer.getSubPixelDetector()), nullptr);
    localizer.setSubPixelMode(tgt::AlsmSubPixel);
    EXPECT_NE(dynamic_cast<tgt::AlsmSPD*>(localizer.getSubPixelDetector()), nullptr);
    localizer.setSubPixelMode(tgt::TanhDistSubPixel);
    EXPECT_NE(dynamic_cast<tgt::TanhDistSPD*>(localizer.getSubPixelDetector()), nullptr);
    for (int bad : {-1, 5, 99})
        EXPECT_TRUE(raises<tgt::SpotKitError>(
            [&] { localizer.setSubPixelMode(static_cast<tgt::SubPixelMode>(bad)); },
            "Invalid sub-pixel mode"));
    EXPECT_EQ(localizer.getSubPixelMode(), tgt::TanhDistSubPixel);

    // Least-squares matching without a pattern: its error passes through scan.
    Spots spots;
    localizer.setSubPixelMode(tgt::AlsmSubPixel);
    localizer.setImage(&spots.scene.image);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { localizer.scan(); }, "Pattern must be set"));
}

TEST(TargetLocalizer, RefusalsAndCopies)
{
    Spots spots;
    tgt::TargetLocalizer localizer;
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { localizer.setROI(0, 0, 5, 5); }, "Set Image before use"));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { localizer.setImage(nullptr); }, "Bad Pointer"));
    localizer.setImage(&spots.scene.image);
    localizer.setROI(0, 0, 120, 90);
    for (auto r : {std::vector<int>{0, 0, 121, 90}, {5, 5, 5, 10}, {-1, 0, 10, 10}, {0, 0, 10, 91}})
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { localizer.setROI(r[0], r[1], r[2], r[3]); }, "Invalid ROI"));
    for (double bad : {0.0, -2.0, double(NAN)})
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { localizer.setBlurringFactor(bad); },
                                              "blurringFactor must be positive and finite"));
    EXPECT_EQ(localizer.getBlurringFactor(), 3.0);
    localizer.setROI(50, 10, 70, 30);
    localizer.setSubPixelMode(tgt::GaussSubPixel);
    tgt::SubPixelDetector* gauss = localizer.getSubPixelDetector();

    tgt::TargetLocalizer copy(localizer);
    EXPECT_EQ(copy.getSubPixelDetector(), gauss);
    EXPECT_EQ(localizer.getSubPixelDetector(), nullptr);
    copy.scan();
    EXPECT_EQ(copy.getTargets().size(), 1u);
    const char* moved = "Detector operators were moved to a copy";
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { localizer.scan(); }, moved));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { localizer.resetROI(); }, moved));
    tgt::TargetLocalizer other;
    other = copy;
    EXPECT_EQ(other.getSubPixelDetector(), gauss);
    other.resetROI();
    other.scan();
    EXPECT_EQ(other.getTargets().size(), 5u);
}

TEST(TargetLocalizer, GaussCannyCentresOfNoiseFreeDiscsWithinThreeThousandthsOfAPixel)
{
    // Nine discs per radius at spread sub-pixel phases; the default model of
    // the detection, behind the labelling's own rough centre and box.
    for (double radius : {2.0, 3.0, 5.0, 8.0}) {
        Scene scene(240, 240);
        std::vector<std::pair<double, double>> centres;
        for (int i = 0; i < 9; ++i) {
            const double fx = 0.11 * i, fy = std::fmod(0.37 * i + 0.05, 1.0);
            centres.emplace_back(40.0 + 80.0 * (i % 3) + fx, 40.0 + 80.0 * (i / 3) + fy);
            scene.disc(centres.back().first, centres.back().second, radius);
        }
        scene.render();
        tgt::TargetLocalizer localizer;
        localizer.setIntensityThreshold(60.0);
        localizer.setSubPixelMode(tgt::GaussCannySubPixel);
        localizer.setBlurringFactor(1.0);
        localizer.setImage(&scene.image);
        localizer.scan();
        ASSERT_EQ(localizer.getTargets().size(), centres.size()) << radius;
        double sum2 = 0.0;
        for (const tgt::Target& t : localizer.getTargets()) {
            double best = 1.0;
            for (auto [x, y] : centres)
                best = std::min(best, std::hypot(t.getMainFeature().x - x, t.getMainFeature().y - y));
            sum2 += best * best;
        }
        EXPECT_LE(std::sqrt(sum2 / centres.size()), 0.003) << radius;
    }
}

TEST(TargetLocalizer, GaussWindowsReachPastTheSmoothedDisc)
{
    // 25 discs at spread sub-pixel phases. A window cut at the blob's box
    // plus 2 px left the error to the phase of the cut: Gauss-Canny 0.0013 to
    // 0.0019 px at radius 3 to 8, Gauss (alpha 1.2) 0.0025 to 0.0077 px at
    // radius 5 and 8.
    struct Case {
        tgt::SubPixelMode mode;
        double factor, radius, blur, limit;
    };
    const Case cases[] = {
        {tgt::GaussCannySubPixel, 1.0, 3.0, 0.0, 0.001}, {tgt::GaussCannySubPixel, 1.0, 5.0, 0.0, 0.001},
        {tgt::GaussCannySubPixel, 1.0, 8.0, 0.0, 0.001}, {tgt::GaussCannySubPixel, 1.0, 8.0, 0.7, 0.001},
        {tgt::GaussSubPixel, 1.2, 5.0, 0.0, 0.002},       {tgt::GaussSubPixel, 1.2, 8.0, 0.0, 0.002},
        {tgt::GaussSubPixel, 1.2, 5.0, 0.7, 0.002},       {tgt::GaussSubPixel, 1.2, 8.0, 0.7, 0.002},
    };
    for (const Case& c : cases) {
        Scene scene(400, 400);
        std::vector<std::pair<double, double>> centres;
        for (int i = 0; i < 25; ++i) {
            centres.emplace_back(40.0 + 80.0 * (i % 5) + 0.04 * i + 0.013,
                                 40.0 + 80.0 * (i / 5) + std::fmod(0.37 * i + 0.05, 1.0));
            scene.disc(centres.back().first, centres.back().second, c.radius);
        }
        if (c.blur > 0.0) scene.blur(c.blur);
        scene.render();
        tgt::TargetLocalizer localizer;
        localizer.setIntensityThreshold(60.0);
        localizer.setSubPixelMode(c.mode);
        localizer.setBlurringFactor(c.factor);
        localizer.setImage(&scene.image);
        localizer.scan();
        const std::string where = "mode " + std::to_string(c.mode) + " radius " + std::to_string(c.radius) +
                                  " blur " + std::to_string(c.blur);
        ASSERT_EQ(localizer.getTargets().size(), centres.size()) << where;
        double sum2 = 0.0;
        for (const tgt::Target& t : localizer.getTargets()) {
            double best = 1.0;
            for (auto [x, y] : centres)
                best = std::min(best, std::hypot(t.getMainFeature().x - x, t.getMainFeature().y - y));
            sum2 += best * best;
        }
        EXPECT_LE(std::sqrt(sum2 / centres.size()), c.limit) << where;
    }
}

TEST(TargetLocalizer, NearTheImageEdgeTheWiderWindowGivesWay)
{
    // A disc 16 px from the left edge: the region of the former window fits,
    // the 2-sigma border does not, and is cut to the room left on every side.
    Scene scene(80, 80);
    scene.disc(16.3, 40.6, 5.0).render();
    tgt::GaussCannyAdaptativeSPD canny;
    const spottest::Fit f = spottest::fit(canny, scene.image, 16.3, 40.6, 11.0);
    ASSERT_TRUE(f.ok);
    int x0, y0, x1, y1;
    canny.getSubPixelCtrl()->getROI(x0, y0, x1, y1);
    // Window (10, 35, 21 + 1, 46 + 1) grown by 2 + 1 (the room left of it)
    // instead of 2 + 5, then the margin 7 of sigma 2.2.
    EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({0, 25, 32, 57}));
    EXPECT_NEAR(f.x, 16.3, 0.005);
    EXPECT_NEAR(f.y, 40.6, 0.005);
}
