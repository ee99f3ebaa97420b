/*
 * Tests piecewise images through their public methods: piece order, cutting pieces from an image,
 * painting them back, removing overlaps, and sharing pieces between copies. Two views of an image
 * carry most checks: coverage counts the pieces over each pixel, and painted gives the resulting
 * pixels. Piece identity is compared by address, which shows whether a piece was kept or replaced.
 */
#include "acquisition/tilestore/PiecewiseImg.h"

#include <random>
#include <vector>

#include "acquisition/tilestore/PiecewiseImgColl.h"
#include "acquisition/tilestore/tests/TileStoreTestImages.h"
#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using namespace tilestoretest;

// Raw addresses in collection order, so an EXPECT_EQ on two results checks both the order and that
// the very same objects are held.
std::vector<const RoiData*> pieces(const PiecewiseImg& img)
{
    std::vector<const RoiData*> out;
    for (const auto& roi : img.getRoiColl()) out.push_back(roi.get());
    return out;
}

// How many pieces cover each pixel of a width x height image.
std::vector<int> coverage(const PiecewiseImg& img, int width, int height)
{
    // Pieces have to lie inside width x height, since the index is not checked: a column past the
    // right edge would count in the next row, and a row past the bottom would fall outside the
    // vector.
    std::vector<int> n(std::size_t(width) * height, 0);
    for (const RoiData* roi : pieces(img))
        for (int y = roi->yOrg(); y < roi->yOrg() + roi->ySz(); ++y)
            for (int x = roi->xOrg(); x < roi->xOrg() + roi->xSz(); ++x) ++n[std::size_t(y) * width + x];
    return n;
}

std::vector<unsigned char> painted(const PiecewiseImg& img, int width, int height)
{
    IImage out(ISize(width, height), IDataType::UChar);
    img.toImage(out);
    std::vector<unsigned char> bytes;
    // Copied row by row, so nothing is assumed about how rows follow each other in memory.
    for (int y = 0; y < height; ++y)
        bytes.insert(bytes.end(), out.row<unsigned char>(y), out.row<unsigned char>(y) + width);
    return bytes;
}

TEST(PiecewiseImgTest, NewImageAndSortOrder)
{
    PiecewiseImg img;
    EXPECT_EQ(img.getImgWidth(), 0);
    EXPECT_EQ(img.getImgHeight(), 0);
    EXPECT_TRUE(img.getRoiColl().empty());
    EXPECT_FALSE(img.isCompressedOnSerialization());

    // Rows from the top, each row from the left; equal origins all kept, in
    // the order they came.
    const auto a = std::const_pointer_cast<RoiData>(flatPiece(5, 3, 2, 2, 1));
    const auto b = std::const_pointer_cast<RoiData>(flatPiece(1, 3, 2, 2, 2));
    const auto c = std::const_pointer_cast<RoiData>(flatPiece(9, 0, 2, 2, 3));
    const auto d = std::const_pointer_cast<RoiData>(flatPiece(5, 3, 4, 4, 4));
    for (const auto& p : {a, b, c, d}) img.addRoi(p);
    // c is in row 0; b, a and d share row 3, with b at column 1 before the two at column 5, where
    // a was added before d.
    EXPECT_EQ(pieces(img), (std::vector<const RoiData*>{c.get(), b.get(), a.get(), d.get()}));
    EXPECT_TRUE(raises([&] { img.addRoi(nullptr); }, "pRoi"));

    // Copies share the pieces.
    PiecewiseImg copy(img);
    PiecewiseImg assigned;
    assigned = img;
    EXPECT_EQ(pieces(copy), pieces(img));
    EXPECT_EQ(pieces(assigned), pieces(img));
    // Clearing the source empties its own collection only; the copy keeps its four pieces.
    img.clear();
    EXPECT_TRUE(img.getRoiColl().empty());
    EXPECT_EQ(copy.getRoiColl().size(), 4u);
}

TEST(PiecewiseImgTest, InitFromImageAndPaint)
{
    const std::unique_ptr<IImage> owned = patternImage(40, 30);
    IImage& image = *owned;
    PiecewiseImg img;
    img.addRoi(std::const_pointer_cast<RoiData>(flatPiece(0, 0, 1, 1, 9)));  // dropped
    // The second rectangle runs over the 40 x 30 image, and only columns 30 to 39 and rows 25 to
    // 29 of it are expected to remain.
    img.initFromImg(image, {RoiDims(2, 3, 5, 4), RoiDims(30, 25, 20, 20)});
    EXPECT_EQ(img.getImgWidth(), 40);
    EXPECT_EQ(img.getImgHeight(), 30);
    ASSERT_EQ(img.getRoiColl().size(), 2u);
    const auto bytes = painted(img, 40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            // The first rectangle ends before column 2 + 5 = 7 and row 3 + 4 = 7. Pixels outside
            // both are expected to be 0.
            const bool kept = (x >= 2 && x < 7 && y >= 3 && y < 7) || (x >= 30 && y >= 25);
            ASSERT_EQ(bytes[std::size_t(y) * 40 + x], kept ? patternAt(x, y) : 0) << x << "," << y;
        }

    // A refused rectangle keeps the pieces before it.
    EXPECT_TRUE(raises([&] {
        // The second origin fails the check because 39 is not below 40 - 1. The first rectangle is
        // in by then, and the third is never reached.
        img.initFromImg(image, {RoiDims(1, 1, 2, 2), RoiDims(39, 0, 1, 1), RoiDims(5, 5, 2, 2)});
    }, "xorg < img.getXsize()-1"));
    ASSERT_EQ(img.getRoiColl().size(), 1u);
    EXPECT_EQ((*img.getRoiColl().begin())->dims()._xOrg, 1);

    // Painting into a too small image stops at the first piece that does not
    // fit, after painting those before it.
    PiecewiseImg two;
    two.addRoi(std::const_pointer_cast<RoiData>(flatPiece(0, 0, 2, 2, 7)));
    // This piece needs 4 + 4 = 8 columns and the image has 6, so pixel (4, 1) stays 0 while the
    // first piece is already painted.
    two.addRoi(std::const_pointer_cast<RoiData>(flatPiece(4, 1, 4, 2, 8)));
    IImage small(ISize(6, 6), IDataType::UChar);
    EXPECT_TRUE(raises([&] { two.toImage(small); }, "img.getXsize() >= xOrg() + xSz()"));
    EXPECT_EQ(small.getPixel(1, 1), 7);
    EXPECT_EQ(small.getPixel(4, 1), 0);
}

TEST(PiecewiseImgTest, RearrangeRandomRectanglesByBruteForce)
{
    // A fixed seed repeats the same rectangles on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(30);
    const int width = 64, height = 48;
    auto image = randomImage(width, height, rng);
    // Origins stop at width - 2 because initFromImg refuses the last column. Sizes up to 24 often
    // reach past the image, so clipping is exercised too.
    std::uniform_int_distribution<int> xs(0, width - 2), ys(0, height - 1), sz(1, 24);
    for (int round = 0; round < 200; ++round) {
        std::vector<RoiDims> rects;
        // Cycles through 1 to 12 rectangles, so single pieces and crowded overlaps both occur.
        const int n = 1 + round % 12;
        for (int i = 0; i < n; ++i)
            rects.emplace_back(xs(rng), ys(rng), sz(rng), sz(rng));
        PiecewiseImg img;
        img.initFromImg(*image, rects);
        const auto before = coverage(img, width, height);
        const auto paintedBefore = painted(img, width, height);
        img.rearrange();
        const auto after = coverage(img, width, height);
        for (std::size_t i = 0; i < before.size(); ++i) {
            ASSERT_LE(after[i], 1) << "overlap at pixel " << i << ", round " << round;
            // A covered pixel must end up covered exactly once and an uncovered one not at all: 3
            // becomes 1, 0 stays 0.
            ASSERT_EQ(after[i], before[i] > 0 ? 1 : 0) << "pixel " << i << ", round " << round;
        }
        // The pieces are cut from one image, so overlapping ones agree on their pixels and this
        // cannot show which piece wins; the identical rectangles in the next test do.
        ASSERT_EQ(painted(img, width, height), paintedBefore) << "round " << round;
    }
}

TEST(PiecewiseImgTest, RearrangeEdgeCases)
{
    // Pieces that share only an edge stay as they are.
    PiecewiseImg touching;
    // Covers columns 0 to 99, and its neighbour starts at 100, so they share no pixel. Equal
    // addresses afterwards show that neither was replaced.
    const auto left = std::const_pointer_cast<RoiData>(flatPiece(0, 0, 100, 5, 1));
    const auto right = std::const_pointer_cast<RoiData>(flatPiece(100, 0, 20, 5, 2));
    touching.addRoi(left);
    touching.addRoi(right);
    touching.rearrange();
    EXPECT_EQ(pieces(touching), (std::vector<const RoiData*>{left.get(), right.get()}));

    // Two identical rectangles: one piece with the pixels of the one added
    // last.
    PiecewiseImg same;
    same.addRoi(std::const_pointer_cast<RoiData>(flatPiece(3, 3, 5, 5, 1)));
    same.addRoi(std::const_pointer_cast<RoiData>(flatPiece(3, 3, 5, 5, 2)));
    same.rearrange();
    ASSERT_EQ(same.getRoiColl().size(), 1u);
    const RoiData& only = **same.getRoiColl().begin();
    EXPECT_EQ(only.xSz(), 5);
    EXPECT_EQ(only.ySz(), 5);
    // All 5 x 5 = 25 bytes must come from the second piece; a mix of 1 and 2 would mean the two
    // were merged.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(only.getBuffer()[i], 2);
}

TEST(PiecewiseImgCollTest, CopiesShareTheImages)
{
    PiecewiseImgColl coll;
    coll.push_back(std::make_shared<PiecewiseImg>());
    PiecewiseImgColl copy(coll), assigned;
    assigned = coll;
    // Comparing shared pointers compares addresses, so this fails if copying the collection clones
    // the images.
    EXPECT_EQ(copy[0], coll[0]);
    EXPECT_EQ(assigned[0], coll[0]);
}

}  // namespace
