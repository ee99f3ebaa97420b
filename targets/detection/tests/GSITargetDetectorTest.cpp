/*
 * Checks how the detector turns the named points of the scan engine into single targets and coded
 * targets with features. Most tests script the engine's answer, so names, counts and positions are
 * exact; the last one lets it search real pixels. The script is set through static functions of
 * the engine, so it has to be in place before scan and lifted before the next one. Single targets
 * are read through the base class and coded ones through their own list.
 */
#include <gtest/gtest.h>
#include <log4cplus/loglevel.h>

#include <string>
#include <vector>

#include "platform/pixops/IImage.h"
#include "platform/scanpix/CScanpixEngine.h"
#include "targets/detection/GSITargetDetector.h"
#include "targets/detection/SpotKitError.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// Scripts the engine for one test and lifts the script afterwards.
struct Script {
    // With result false the engine reports failure even though points are scripted.
    explicit Script(const std::vector<CScanpixEngine::ScriptedPoint>& points, bool result = true)
    {
        CScanpixEngine::scriptPoints(points, result);
    }
    // Runs also when a failed ASSERT leaves the test early, so the script can't leak into a later
    // test that expects a real scan.
    ~Script() { CScanpixEngine::clearScript(); }
};

// The image is declared before the detector that is given its address, so it is built first and
// destroyed last.
struct Detector {
    IImage image{ISize(640, 480), IDataType::UChar};
    tgt::GSITargetDetector d;
    Detector() { d.setImage(&image); }
    std::vector<tgt::Target>& single() { return static_cast<tgt::TargetDetector&>(d).getTargets(); }
    std::vector<tgt::FeaturesTarget>& coded() { return d.getFeaturesTargets(); }
};

// The eight points of coded target `code`, listed in the order given; the
// engine frame has its origin at (320, 240) and y up.
std::vector<CScanpixEngine::ScriptedPoint> codedPoints(const std::string& code,
                                                       const std::vector<std::string>& features)
{
    // The position in the list fixes the place: entry i lies at x = 10 i, y = 5, which is image
    // pixel (320 + 10 i, 235). The "CODE" entry becomes "CODE5" for code 5, and "A" becomes
    // "SCANCODE5_A".
    std::vector<CScanpixEngine::ScriptedPoint> points;
    double x = 0.0;
    for (const std::string& f : features) {
        points.push_back({f == "CODE" ? "CODE" + code : "SCANCODE" + code + "_" + f, x, 5.0});
        x += 10.0;
    }
    return points;
}

}  // namespace

TEST(GSITargetDetector, SingleTargetsInImageCoordinates)
{
    Detector t;
    // Image x is 320 + x and image y is 240 - y, so (10, 10) in the engine's frame is expected at
    // (330, 230).
    Script script({{"SCAN17", 0.0, 0.0}, {"SCAN4", 10.0, 10.0}});
    t.d.scan();
    ASSERT_EQ(t.single().size(), 2u);
    EXPECT_EQ(t.single()[0].getIdentity(), "17");
    EXPECT_EQ(t.single()[0].getMainFeature().x, 320.0);
    EXPECT_EQ(t.single()[0].getMainFeature().y, 240.0);
    EXPECT_EQ(t.single()[1].getMainFeature().x, 330.0);
    EXPECT_EQ(t.single()[1].getMainFeature().y, 230.0);
    EXPECT_EQ(t.single()[1].width, -1.0);
    EXPECT_TRUE(t.coded().empty());
    // Strictly inside the region: (330, 230) on its border is skipped.
    t.d.setROI(300, 230, 400, 300);
    t.d.scan();
    ASSERT_EQ(t.single().size(), 1u);
    EXPECT_EQ(t.single()[0].getIdentity(), "17");
    t.d.resetROI();
    t.d.scan();
    EXPECT_EQ(t.single().size(), 2u);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { t.d.setROI(3, 3, 3, 9); }, "Invalid ROI"));
}

TEST(GSITargetDetector, CodedTargetsAreOrderedByPatternCode)
{
    Detector t;
    // Listed out of order, with an unknown feature name and a group of 7 and one of 9.
    std::vector<CScanpixEngine::ScriptedPoint> points =
        codedPoints("5", {"3", "A", "CODE", "D", "1", "B", "2", "C"});
    // Code 12 has seven points and code 7 has nine. Only groups of eight become coded targets; the
    // points of the others are dropped and do not turn up among the single targets either.
    for (const auto& p : codedPoints("12", {"CODE", "A", "B", "C", "D", "1", "2"})) points.push_back(p);
    for (const auto& p : codedPoints("7", {"CODE", "A", "B", "C", "D", "1", "2", "3", "4"})) points.push_back(p);
    // Maps to (0, 0), the corner of the image: with no region set, a point on the very border is
    // kept.
    points.push_back({"SCAN1", -320.0, 240.0});
    Script script(points);
    // Has to exist before the scan, whose trace messages are the only sign of the two dropped
    // groups.
    testsupport::LogCapture log("SpotKit");
    t.d.scan();
    ASSERT_EQ(t.coded().size(), 1u);
    const tgt::FeaturesTarget& coded = t.coded()[0];
    EXPECT_EQ(coded.getIdentity(), "5");
    // "CODE" is third in the list, hence 2 x 10 to the right of the origin. That point becomes the
    // main feature and is left out of the feature list, which holds the other seven.
    EXPECT_EQ(coded.getMainFeature().x, 320.0 + 20.0);  // where CODE5 was
    EXPECT_EQ(coded.getMainFeature().y, 235.0);
    std::vector<std::string> names;
    for (const tgt::Target& f : *const_cast<tgt::FeaturesTarget&>(coded).getFeatures()) names.push_back(f.getIdentity());
    EXPECT_EQ(names, std::vector<std::string>({"A", "B", "C", "D", "1", "2", "3"}));
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "Target 5"));
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "An incomplete FeaturesTarget has been finded in ROI (12)"));
    EXPECT_TRUE(log.has(log4cplus::TRACE_LOG_LEVEL, "An incomplete FeaturesTarget has been finded in ROI (7)"));
    ASSERT_EQ(t.single().size(), 1u);
    EXPECT_EQ(t.single()[0].getMainFeature().x, 0.0);
    EXPECT_EQ(t.single()[0].getMainFeature().y, 0.0);
}

TEST(GSITargetDetector, EqualCodesKeepTheFirstPointAndBadNamesThrow)
{
    Detector t;
    {
        // Two unknown feature names (both code 0): only the first is kept.
        Script script(codedPoints("9", {"CODE", "A", "B", "C", "D", "1", "X", "Y"}));
        t.d.scan();
        // The group is judged by its eight points before equal codes are merged, so it is accepted
        // although only six features remain.
        ASSERT_EQ(t.coded().size(), 1u);
        std::vector<std::string> names;
        for (const tgt::Target& f : *t.coded()[0].getFeatures()) names.push_back(f.getIdentity());
        EXPECT_EQ(names, std::vector<std::string>({"A", "B", "C", "D", "X", "1"}));
    }
    {
        // A SCANCODE name without "_": the code is the rest, the feature the whole name.
        std::vector<CScanpixEngine::ScriptedPoint> points = codedPoints("3", {"CODE", "A", "B", "C", "D", "1", "2"});
        // This eighth point completes the group; without it code 3 would be incomplete, as code 12
        // is in the test above.
        points.push_back({"SCANCODE3", 1.0, 1.0});
        Script script(points);
        t.d.scan();
        ASSERT_EQ(t.coded().size(), 1u);
        // Code 0 sorts between D and 1.
        EXPECT_EQ(t.coded()[0].getFeatureRef(4).getIdentity(), "SCANCODE3");
    }
    {
        // One name with an unknown prefix makes the whole scan throw, even after a valid point.
        Script script({{"SCAN1", 0, 0}, {"XYZ", 0, 0}});
        EXPECT_TRUE(raises<tgt::SpotKitError>([&] { t.d.scan(); }, "Incorrect pattern name for target"));
    }
    {
        Script script({{"SCAN1", 0, 0}}, false);  // the engine fails: empty results
        t.d.scan();
        // The same detector held a coded target after an earlier block, so the empty lists also
        // show that no old results survive a failed scan.
        EXPECT_TRUE(t.single().empty());
        EXPECT_TRUE(t.coded().empty());
    }
}

TEST(GSITargetDetector, ScansRealBlobsAndRefusesOtherImages)
{
    IImage image(ISize(64, 48), IDataType::UChar);
    // A uniform 3 x 3 block over x 19 to 21 and y 9 to 11 has its centroid exactly at (20, 10). No
    // Script is alive here, so the engine works on these pixels.
    for (int y = 9; y <= 11; ++y)
        for (int x = 19; x <= 21; ++x) image.setPixel(x, y, 220.0);
    tgt::GSITargetDetector d;
    d.setImage(&image);
    d.scan();
    std::vector<tgt::Target>& single = static_cast<tgt::TargetDetector&>(d).getTargets();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].getIdentity(), "1");
    EXPECT_NEAR(single[0].getMainFeature().x, 20.0, 1e-12);
    EXPECT_NEAR(single[0].getMainFeature().y, 10.0, 1e-12);

    IImage shorts(ISize(4, 4), IDataType::UShort);
    // The type is refused in setImage, not later in scan, and the detector keeps its earlier
    // image: the copy made from it below still finds the blob.
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { d.setImage(&shorts); }, "Only UChar data type is supported"));
    tgt::GSITargetDetector none;
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { none.scan(); }, "Image has not been set !"));
    // Copies carry the results and the image.
    tgt::GSITargetDetector copy(d);
    // Checked before the copy scans, so this target was copied. The count is still one after its
    // own scan, which replaces the result instead of adding to it.
    EXPECT_EQ(static_cast<tgt::TargetDetector&>(copy).getTargets().size(), 1u);
    copy.scan();
    EXPECT_EQ(static_cast<tgt::TargetDetector&>(copy).getTargets().size(), 1u);
}
