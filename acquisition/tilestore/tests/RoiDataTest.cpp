/*
 * Checks how rectangles intersect and how a piece takes, copies, paints and merges pixels.
 * Positions are image coordinates throughout: the expected pixel follows from patternAt or a flat
 * value, and pixelOf turns the same coordinates into a buffer index. Refusals are matched by the
 * text of the broken condition, which ties these tests to the wording and order of the checks. The
 * merge test also relies on computeIntersection, which has its own test, to know what to expect.
 */
#include "acquisition/tilestore/RoiData.h"

#include <vector>

#include "acquisition/tilestore/tests/TileStoreTestImages.h"
#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"

namespace {

using testsupport::raises;
using namespace tilestoretest;

TEST(RoiDataTest, IntersectionOfRectangles)
{
    struct Case {
        RoiDims a, b;
        bool overlap;
        RoiDims common;
    };
    // Ends are exclusive, so touching edges share nothing. In the third case columns 5 to 9 and
    // rows 3 to 9 are common, giving 5 x 7. In the fifth, 60000 + 6000 = 66000 does not fit 16
    // bits; cut to 464, it would hide the common columns from 65000 on.
    const Case cases[] = {
        {{0, 0, 100, 10}, {100, 0, 20, 10}, false, {}},            // touch at column 100
        {{0, 0, 10, 100}, {0, 100, 10, 5}, false, {}},             // touch at row 100
        {{0, 0, 10, 10}, {5, 3, 10, 10}, true, {5, 3, 5, 7}},
        {{2, 2, 50, 50}, {10, 20, 5, 5}, true, {10, 20, 5, 5}},    // inside
        {{60000, 0, 6000, 1}, {65000, 0, 535, 1}, true, {65000, 0, 535, 1}},  // ends past 65535
        {{65000, 0, 1000, 1}, {100, 0, 10, 1}, false, {}},         // no wrap-around
        {{0, 0, 0, 0}, {0, 0, 5, 5}, false, {}},
    };
    for (const Case& c : cases) {
        // The result must not depend on which rectangle comes first.
        for (bool swap : {false, true}) {
            // The nines reveal a write to the result when there is no overlap: all four fields
            // must then stay as they were.
            RoiDims out(9, 9, 9, 9);
            EXPECT_EQ(computeIntersection(swap ? c.b : c.a, swap ? c.a : c.b, out), c.overlap);
            const RoiDims want = c.overlap ? c.common : RoiDims(9, 9, 9, 9);
            EXPECT_EQ(out._xOrg, want._xOrg);
            EXPECT_EQ(out._yOrg, want._yOrg);
            EXPECT_EQ(out._xSz, want._xSz);
            EXPECT_EQ(out._ySz, want._ySz);
        }
    }
}

TEST(RoiDataTest, NewPieceAndDeepCopies)
{
    const RoiData empty;
    EXPECT_EQ(empty.getBuffer(), nullptr);
    EXPECT_EQ(empty.xSz() + empty.ySz() + empty.xOrg() + empty.yOrg(), 0);
    EXPECT_TRUE(empty.isBufferCompressedOnSerialization());

    unsigned char pixels[6] = {1, 2, 3, 4, 5, 6};
    RoiData piece(4, 5, 3, 2, pixels);
    const RoiData& roi = piece;
    pixels[0] = 99;  // the piece keeps its own copy
    EXPECT_EQ(roi.getBuffer()[0], 1);
    // The flag starts as true, so only the changed value can show that copying and assigning carry
    // it over.
    piece.compressBufferOnSerialization(false);

    const RoiData copy(roi);
    RoiData assigned;
    assigned = roi;
    for (const RoiData* c : {&copy, static_cast<const RoiData*>(&assigned)}) {
        EXPECT_NE(c->getBuffer(), roi.getBuffer());
        EXPECT_EQ(std::vector<unsigned char>(c->getBuffer(), c->getBuffer() + 6),
                  (std::vector<unsigned char>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(c->xOrg(), 4);
        EXPECT_EQ(c->ySz(), 2);
        EXPECT_FALSE(c->isBufferCompressedOnSerialization());
    }
    assigned = empty;
    EXPECT_EQ(assigned.getBuffer(), nullptr);
    EXPECT_EQ(assigned.dims()._xSz, 0);
}

TEST(RoiDataTest, InitFromBufferRefusals)
{
    unsigned char pixels[4] = {};
    RoiData roi;
    EXPECT_TRUE(raises([&] { roi.init(0, 0, 2, 2, nullptr); }, "pBuffer"));
    EXPECT_TRUE(raises([&] { roi.init(0, 0, 0, 2, pixels); }, "xsz"));
    EXPECT_TRUE(raises([&] { roi.init(0, 0, 2, 0, pixels); }, "ysz"));
    // With several arguments wrong at once, the null buffer is reported before the sizes.
    EXPECT_TRUE(raises([&] { roi.init(0, 0, 0, 0, nullptr); }, "pBuffer"));
}

TEST(RoiDataTest, InitFromImageChecksInOrder)
{
    const std::unique_ptr<IImage> owned = patternImage(20, 10);
    IImage& image = *owned;
    IImage shorts(ISize(20, 10), IDataType::UShort);
    IImage noRows(ISize(20, 0), IDataType::UChar);
    IImage noColumns(ISize(0, 10), IDataType::UChar);
    struct Case {
        IImage* img;
        int x, y, xsz, ysz;
        const char* text;
    };
    // Some cases break more than one condition, and the text tells which check comes first: type
    // before xsz, xsz before ysz, image size before origin. With noColumns, column 0 would also
    // fail the origin check (0 < -1), yet the image width is named.
    const Case cases[] = {
        {&shorts, 0, 0, 0, 0, "img.getDataType() == UChar"},
        {&image, 0, 0, 0, 0, "xsz"},
        {&image, 0, 0, 3, 0, "ysz"},
        {&noColumns, 0, 0, 3, 3, "img.getXsize() >= 1"},
        {&noRows, 0, 0, 3, 3, "img.getYsize() >= 1"},
        {&image, 19, 0, 1, 1, "xorg < img.getXsize()-1"},  // the last column
        {&image, 0, 10, 1, 1, "yorg <= img.getYsize()-1"},
    };
    for (const Case& c : cases) {
        RoiData roi;
        EXPECT_TRUE(raises([&] { roi.init(c.x, c.y, c.xsz, c.ysz, *c.img); }, c.text)) << c.text;
        EXPECT_EQ(roi.getBuffer(), nullptr);
    }
}

TEST(RoiDataTest, InitFromImageClipsAtTheBorder)
{
    const std::unique_ptr<IImage> owned = patternImage(20, 10);
    IImage& image = *owned;
    struct Case {
        int x, y, xsz, ysz;
        int wantXsz, wantYsz;
    };
    // A piece reaching past the image is cut to the pixels that exist: from column 15 only 20 - 15
    // = 5 of the 50 columns remain. The origin may lie in the last row but not in the last column.
    const Case cases[] = {
        {3, 2, 5, 4, 5, 4},
        {15, 2, 50, 4, 5, 4},      // past the right border
        {3, 7, 5, 40, 5, 3},       // past the bottom
        {0, 9, 65535, 65535, 20, 1},  // last row: one row
        {18, 0, 2, 10, 2, 10},     // last possible origin column
    };
    for (const Case& c : cases) {
        const RoiData roi(c.x, c.y, c.xsz, c.ysz, image);
        // The sizes must hold before the loop runs: pixelOf uses the width as its row stride, and
        // a smaller buffer would be read past its end.
        ASSERT_EQ(roi.xSz(), c.wantXsz);
        ASSERT_EQ(roi.ySz(), c.wantYsz);
        EXPECT_EQ(roi.xOrg(), c.x);
        EXPECT_EQ(roi.yOrg(), c.y);
        for (int y = c.y; y < c.y + c.wantYsz; ++y)
            for (int x = c.x; x < c.x + c.wantXsz; ++x)
                ASSERT_EQ(pixelOf(roi, x, y), patternAt(x, y)) << x << "," << y;
    }
}

TEST(RoiDataTest, InitFromPiece)
{
    const std::unique_ptr<IImage> owned = patternImage(30, 30);
    IImage& image = *owned;
    const RoiData outer(5, 6, 10, 8, image);
    RoiData inner;
    // The position is not relative to outer: (7, 9) is column 2, row 3 of its buffer, where rows
    // are 10 bytes apart against 4 in inner.
    inner.init(7, 9, 4, 3, outer);
    EXPECT_EQ(inner.dims()._xSz, 4);
    for (int y = 9; y < 12; ++y)
        for (int x = 7; x < 11; ++x) EXPECT_EQ(pixelOf(inner, x, y), patternAt(x, y));
    RoiData whole;
    whole.init(5, 6, 10, 8, outer);
    EXPECT_EQ(std::vector<unsigned char>(whole.getBuffer(), whole.getBuffer() + 80),
              std::vector<unsigned char>(outer.getBuffer(), outer.getBuffer() + 80));

    struct Case {
        int x, y, xsz, ysz;
        const char* text;
    };
    // An image clips the request, but a piece refuses one that leaves it. Outer ends before column
    // 15 and row 14, so 10 + 6 = 16 and 10 + 5 = 15 each go one too far.
    const Case cases[] = {
        {4, 6, 2, 2, "xorg >= roi.xOrg()"},
        {5, 5, 2, 2, "yorg >= roi.yOrg()"},
        {10, 6, 6, 2, "xorg+xsz <= roi.xOrg()+roi.xSz()"},
        {5, 10, 2, 5, "yorg+ysz <= roi.yOrg()+roi.ySz()"},
    };
    for (const Case& c : cases) {
        RoiData roi;
        EXPECT_TRUE(raises([&] { roi.init(c.x, c.y, c.xsz, c.ysz, outer); }, c.text)) << c.text;
    }
    // A piece without pixels gives none.
    RoiData roi;
    EXPECT_TRUE(raises([&] { roi.init(0, 0, 0, 0, RoiData()); }, "roi.getBuffer()"));
}

TEST(RoiDataTest, CopyDataOfTheCommonArea)
{
    const std::unique_ptr<IImage> owned = patternImage(40, 40);
    IImage& image = *owned;
    RoiData target = *flatPiece(10, 10, 10, 10, 0);
    const RoiData source(15, 5, 10, 10, image);  // shares columns 15-19, rows 10-14
    target.copyData(source);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) {
            const bool common = x >= 15 && y < 15;
            ASSERT_EQ(pixelOf(target, x, y), common ? patternAt(x, y) : 0) << x << "," << y;
        }

    RoiData part = *flatPiece(10, 10, 10, 10, 0);
    part.copyData(source, 16, 11, 2, 3);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) {
            const bool inside = x >= 16 && x < 18 && y >= 11 && y < 14;
            ASSERT_EQ(pixelOf(part, x, y), inside ? patternAt(x, y) : 0);
        }

    // Both forms of copyData fail on this condition when the pieces share nothing, even if the
    // requested rectangle lies inside the source.
    const std::string none = "computeIntersection(_dims, roi._dims, rInter)";
    const RoiData apart(20, 10, 5, 5, image);  // touches target's right edge
    EXPECT_TRUE(raises([&] { part.copyData(apart); }, none));
    EXPECT_TRUE(raises([&] { part.copyData(apart, 20, 10, 1, 1); }, none));
    struct Case {
        int x, y, xsz, ysz;
        const char* text;
    };
    // The limits are those of the common area, not of the source: row 9 belongs to source but lies
    // above target, so it is refused. Each case oversteps one side by one.
    const Case cases[] = {
        {14, 10, 2, 2, "xorg >= rInter._xOrg"},
        {18, 10, 3, 2, "xorg + xsz <= rInter._xOrg+rInter._xSz"},
        {15, 9, 2, 2, "yorg >= rInter._yOrg"},
        {15, 13, 2, 3, "yorg + ysz <= rInter._yOrg+rInter._ySz"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(raises([&] { part.copyData(source, c.x, c.y, c.xsz, c.ysz); }, c.text))
            << c.text;
}

TEST(RoiDataTest, PaintsIntoAnImage)
{
    const RoiData roi = *flatPiece(3, 4, 5, 2, 200);
    IImage image(ISize(8, 6), IDataType::UChar);  // exactly large enough
    roi.toImg(image);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(image.getPixel(x, y), covers(roi, x, y) ? 200 : 0);

    RoiData().toImg(image);  // an empty piece paints nothing, whatever the image
    IImage shorts(ISize(1, 1), IDataType::UShort);
    RoiData().toImg(shorts);

    // Each image breaks one condition only: one column short, one row short, or the right size
    // with the wrong type.
    IImage narrow(ISize(7, 6), IDataType::UChar), low(ISize(8, 5), IDataType::UChar);
    IImage wide(ISize(8, 6), IDataType::Float);
    EXPECT_TRUE(raises([&] { roi.toImg(wide); }, "img.getDataType() == UChar"));
    EXPECT_TRUE(raises([&] { roi.toImg(narrow); }, "img.getXsize() >= xOrg() + xSz()"));
    EXPECT_TRUE(raises([&] { roi.toImg(low); }, "img.getYsize() >= yOrg() + ySz()"));
}

// The bands of a.rearrange(b) against the pixels of both pieces: they do not
// overlap, they cover exactly the union, and each pixel comes from the piece
// that `from` names.
void expectBands(const RoiData& a, const RoiData& b, const std::vector<std::shared_ptr<RoiData>>& bands,
                 const std::function<const RoiData&(int x, int y)>& from)
{
    // The grid must hold both pieces whole. A band beyond column or row 63 would go unseen, so
    // larger test pieces need a larger grid.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int n = 0;
            const RoiData* hit = nullptr;
            for (const auto& band : bands)
                if (covers(*band, x, y)) ++n, hit = band.get();
            // Exactly one band where either piece has a pixel and none elsewhere: this one count
            // rules out gaps, overlaps and bands that reach too far.
            ASSERT_EQ(n, covers(a, x, y) || covers(b, x, y) ? 1 : 0) << x << "," << y;
            if (hit) {
                ASSERT_EQ(pixelOf(*hit, x, y), pixelOf(from(x, y), x, y)) << x << "," << y;
            }
        }
    for (const auto& band : bands) EXPECT_TRUE(band->isBufferCompressedOnSerialization());
}

// A merged band spans the columns of both pieces, which limits how far apart they may reach:
// columns 0 to 65999 would need a width of 66000.
TEST(RoiDataTest, RearrangeTwoPieces)
{
    // Rectangles that only touch give nothing.
    EXPECT_TRUE(flatPiece(0, 0, 100, 5, 1)->rearrange(*flatPiece(100, 0, 20, 5, 2)).empty());
    EXPECT_TRUE(flatPiece(0, 0, 5, 5, 1)->rearrange(*flatPiece(0, 5, 5, 5, 2)).empty());

    // A band wider than 16 bits cannot be made.
    EXPECT_TRUE(raises([] { flatPiece(0, 0, 65535, 1, 1)->rearrange(*flatPiece(65000, 0, 1000, 1, 2)); },
                       "band width <= 65535"));

    // Two identical rectangles: the middle band alone, with the lower piece's
    // pixels (on equal rows, the argument's).
    const auto first = flatPiece(4, 4, 10, 6, 1), second = flatPiece(4, 4, 10, 6, 2);
    const auto same = first->rearrange(*second);
    ASSERT_EQ(same.size(), 1u);
    expectBands(*first, *second, same, [&](int, int) -> const RoiData& { return *second; });

    // A piece inside another: top, full-width middle from the outer, bottom.
    const auto outer = flatPiece(2, 2, 20, 20, 1), inner = flatPiece(5, 6, 4, 4, 2);
    // Either piece may make the call. Inner's rows 6 to 9 split outer's rows 2 to 21 into three
    // bands, and outer wins the overlap because column 2 is left of 5.
    for (bool outerFirst : {true, false}) {
        const auto bands = outerFirst ? outer->rearrange(*inner) : inner->rearrange(*outer);
        ASSERT_EQ(bands.size(), 3u);
        expectBands(*outer, *inner, bands, [&](int, int) -> const RoiData& { return *outer; });
    }

    // Every arrangement of two overlapping pieces: where they overlap, the
    // pixels of the one further left, or on equal columns the lower one.
    for (int x2 : {0, 3, 6, 9, 12})
        for (int y2 : {0, 2, 5, 8})
            for (int w2 : {2, 6, 12})
                for (int h2 : {1, 4, 9}) {
                    // Piece a covers columns 6 to 11 and rows 5 to 9, while b lies beside, across,
                    // inside or around it. The flat values 10 and 20 tell which piece a pixel came
                    // from.
                    const RoiData a = *flatPiece(6, 5, 6, 5, 10);
                    const RoiData b = *flatPiece(x2, y2, w2, h2, 20);
                    RoiDims common;
                    const auto bands = a.rearrange(b);
                    if (!computeIntersection(a.dims(), b.dims(), common)) {
                        EXPECT_TRUE(bands.empty());
                        continue;
                    }
                    EXPECT_LE(bands.size(), 3u);
                    // Equal rows select b, the argument. With x2 = 6 the columns tie: for y2 = 2
                    // piece a starts lower and its 10 wins, for y2 = 5 the 20 of b does.
                    const RoiData& lower = b.yOrg() < a.yOrg() ? a : b;
                    const RoiData& leftmost =
                        a.xOrg() == b.xOrg() ? lower : (a.xOrg() < b.xOrg() ? a : b);
                    // Outside the overlap only one piece has the pixel. expectBands asks only
                    // about covered pixels, so b is the answer when a does not cover it.
                    expectBands(a, b, bands, [&](int x, int y) -> const RoiData& {
                        if (covers(a, x, y) && covers(b, x, y)) return leftmost;
                        return covers(a, x, y) ? a : b;
                    });
                }
}

}  // namespace
