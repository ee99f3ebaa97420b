/*
 * Checks the blob detector on small drawn rectangles whose area, box and centre are known by hand.
 * The tests cover the limits, the exactness of the centre, the handling of regions and thresholds,
 * and the transfer of the label operator on copy. A target's identity is its blob label, which
 * lets the tests say which blob was kept or rejected.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/pixops/IImage.h"
#include "platform/pixops/ISeqLabelImg.h"
#include "targets/detection/BinLabelTargetDetector.h"
#include "targets/detection/SpotKitError.h"
#include "testing/TestSupport.h"

using testsupport::raises;

namespace {

// Sets the w x h rectangle at (x, y) to grey.
void box(IImage& image, int x, int y, int w, int h, double grey = 200.0)
{
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) image.setPixel(i, j, grey);
}

}  // namespace

TEST(BinLabelTargetDetector, LimitsAreInclusiveAndRejectedBlobsAreKept)
{
    IImage image(ISize(80, 20), IDataType::UChar);
    // All five shapes start in row 2 with gaps between them, so the labels run from left to right.
    box(image, 2, 2, 3, 1);    // label 1: r = 1/3 < 0.4
    box(image, 8, 2, 1, 1);    // 2: 1 x 1, area 1 < 3
    box(image, 12, 2, 2, 5);   // 3: r = 0.4 exactly
    box(image, 18, 2, 3, 1);   // 4: an L of area 5 in a 3 x 3 box
    box(image, 18, 3, 1, 2);
    box(image, 25, 2, 5, 5);   // 5: area 25
    tgt::BinLabelTargetDetector d;
    EXPECT_EQ(d.getMinArea(), 3u);
    EXPECT_EQ(d.getMaxArea(), 300u);
    EXPECT_EQ(d.getBlackWhiteRatio(), 0.4);
    EXPECT_EQ(d.getAspectRatio(), 0.4);
    EXPECT_EQ(d.getBinLabelOp()->intensityThreshold, 30.0);
    EXPECT_EQ(d.getBinLabelOp()->getDataType(), IDataType::UShort);
    d.setImage(&image);
    // The limit and the blob's own ratio are the same division, 5 / 9, so they compare equal and
    // the L passes. The third blob does the same with 2 / 5 against 0.4.
    d.setBlackWhiteRatio(5.0 / 9.0);  // the L fills 5 of 9 pixels
    // Blob 1 has area 3 and blob 5 area 25, so both area limits are met exactly; blob 1 falls on
    // its aspect ratio alone.
    d.setAreaThreshold(3, 25);
    d.scan();
    std::vector<std::string> ids;
    for (const tgt::Target& t : d.getTargets()) ids.push_back(t.getIdentity());
    EXPECT_EQ(ids, std::vector<std::string>({"3", "4", "5"}));
    std::vector<std::string> rejected;
    for (const tgt::Target& t : d.getInvalidTargets()) rejected.push_back(t.getIdentity());
    EXPECT_EQ(rejected, std::vector<std::string>({"1", "2"}));
    EXPECT_EQ(d.getTargets()[0].width, 2.0);
    EXPECT_EQ(d.getTargets()[0].height, 5.0);
    d.setAreaThreshold(3, 24);  // the 5 x 5 square: area 25 > 24
    d.scan();
    EXPECT_EQ(d.getTargets().size(), 2u);
    // Rejected blobs are listed in label order, so the square comes last.
    EXPECT_EQ(d.getInvalidTargets().back().getIdentity(), "5");
}

TEST(BinLabelTargetDetector, SymmetricBlobGivesItsCentreExactly)
{
    // Grey levels symmetric about (10, 10), in a region at (3, 4).
    IImage image(ISize(30, 30), IDataType::UShort);
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (dx * dx + dy * dy <= 10) image.setPixel(10 + dx, 10 + dy, 1000 - 17 * (dx * dx + dy * dy) + 3 * dx * dx * dy * dy);
    tgt::BinLabelTargetDetector d;
    d.setImage(&image);
    d.setAreaThreshold(1, 1000);
    // In this region the centre is at (7, 6); adding the offset (3, 4) has to bring back exactly
    // 10 in both coordinates.
    d.setROI(3, 4, 25, 28);
    d.scan();
    ASSERT_EQ(d.getTargets().size(), 1u);
    EXPECT_EQ(d.getTargets()[0].getMainFeature().x, 10.0);
    EXPECT_EQ(d.getTargets()[0].getMainFeature().y, 10.0);
    EXPECT_EQ(d.getTargets()[0].getIdentity(), "1");
}

TEST(BinLabelTargetDetector, RegionOffsetsAndRefusals)
{
    // A blob whose centre of gravity is (2.5, 3.0) in the region (10, 20).
    IImage image(ISize(40, 40), IDataType::UChar);
    // Columns 12 and 13 and rows 22 to 24 are columns 2 and 3 and rows 2 to 4 of the region.
    box(image, 12, 22, 2, 3);
    tgt::BinLabelTargetDetector d;
    d.setImage(&image);
    // Unlike TargetLocalizer, this detector does not hold the region to the image size.
    d.setROI(10, 20, 50, 60);  // past the image: accepted
    d.scan();
    ASSERT_EQ(d.getTargets().size(), 1u);
    EXPECT_DOUBLE_EQ(d.getTargets()[0].getMainFeature().x, 12.5);
    EXPECT_DOUBLE_EQ(d.getTargets()[0].getMainFeature().y, 23.0);
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { d.setROI(5, 5, 5, 10); }, "Invalid ROI"));
    d.setROI(0, 0, 10, 10);  // nothing there
    // A scan replaces both lists, so nothing remains from the earlier region.
    d.scan();
    EXPECT_TRUE(d.getTargets().empty());
    EXPECT_TRUE(d.getInvalidTargets().empty());
    // Needed to bring the box back into view; otherwise the next empty result would say nothing
    // about the threshold.
    d.resetROI();
    // The box has grey 200, so it vanishes at 250 and returns at 100.
    d.setIntensityThreshold(250.0);
    d.scan();
    EXPECT_TRUE(d.getTargets().empty());
    d.setIntensityThreshold(100.0);
    d.scan();
    EXPECT_EQ(d.getTargets().size(), 1u);

    tgt::BinLabelTargetDetector orphan;
    EXPECT_THROW(orphan.scan(), std::logic_error);  // the label operator has no image
}

TEST(BinLabelTargetDetector, CopiesTakeTheOperatorOver)
{
    IImage image(ISize(20, 20), IDataType::UChar);
    box(image, 5, 5, 3, 3);
    tgt::BinLabelTargetDetector a;
    a.setImage(&image);
    a.setAreaThreshold(2, 50);
    ISeqLabelImg* op = a.getBinLabelOp();
    // The copy constructor empties its source, so a must not be const.
    tgt::BinLabelTargetDetector b(a);
    EXPECT_EQ(b.getBinLabelOp(), op);
    EXPECT_EQ(b.getMinArea(), 2u);
    // No setImage on b: the operator taken from a still has its image.
    b.scan();
    EXPECT_EQ(b.getTargets().size(), 1u);
    const char* moved = "Detector operators were moved to a copy";
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { a.scan(); }, moved));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { a.setROI(0, 0, 5, 5); }, moved));
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { a.getBinLabelOp(); }, moved));
    tgt::BinLabelTargetDetector c;
    // Assignment hands the operator on once more and copies the targets, so c has a result without
    // a scan of its own.
    c = b;
    EXPECT_EQ(c.getBinLabelOp(), op);
    EXPECT_EQ(c.getTargets().size(), 1u);
    // b has now lost the operator in its turn and refuses even a valid image.
    EXPECT_TRUE(raises<tgt::SpotKitError>([&] { b.setImage(&image); }, moved));
}
