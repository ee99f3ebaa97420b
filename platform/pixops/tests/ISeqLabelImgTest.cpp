/*
 * Compares a connected-component labeller with a brute-force flood fill. Each comparison builds a
 * row-major array of grey values alongside an image or region holding the same values, lets
 * floodFill produce the expected labels and blobs, and hands both to expectSameLabelling. Labels
 * count from 1 in raster order of each blob's first pixel, and 0 is background or a blob past the
 * cap. The threshold is a plain field, so once results have been read, a new value needs
 * setAltered before the getters reflect it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/pixops/IImage.h"
#include "platform/pixops/ISeqLabelImg.h"

namespace {

// Brute-force labelling: flood fill from every unlabelled object pixel in
// raster order, 8-connected; labels past the cap stay 0.
struct Oracle {
    // One label per pixel, row by row; the blob with label k is at index k - 1 of blobs.
    std::vector<int> labels;
    std::vector<IBlob> blobs;
};

// The array must hold w * h values. Start pixels are taken in raster order, which fixes the
// numbering the operator has to reproduce.
Oracle floodFill(const std::vector<double>& g, int w, int h, double threshold, int cap)
{
    Oracle o;
    o.labels.assign(g.size(), 0);
    std::vector<char> seen(g.size(), 0);
    int next = 0;
    for (int start = 0; start < w * h; ++start) {
        // The comparison is strict, so a pixel equal to the threshold is background.
        if (seen[start] || !(g[start] > threshold)) continue;
        // Once the cap is reached, a blob is still filled and marked seen, but with label 0;
        // otherwise its remaining pixels would each start another fill.
        const int label = next < cap ? ++next : 0;
        IBlob b;
        // The minima start one past the last valid coordinate, so the first pixel replaces them;
        // the other members start from IBlob's defaults.
        b.xmin = w;
        b.ymin = h;
        std::vector<int> stack{start};
        // Pixels are marked when pushed, not when popped, so each enters the stack once and counts
        // once in the area and the sums.
        seen[start] = 1;
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            const int x = i % w, y = i / w;
            o.labels[i] = label;
            b.xmin = std::min(b.xmin, x);
            b.xmax = std::max(b.xmax, x);
            b.ymin = std::min(b.ymin, y);
            b.ymax = std::max(b.ymax, y);
            ++b.area;
            // The tests use whole grey values, whose sums are exact in a double, so the order in
            // which the stack visits the pixels does not change the result.
            b.sum += g[i];
            b.sumX += g[i] * x;
            b.sumY += g[i] * y;
            b.maxGrey = std::max(b.maxGrey, g[i]);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // This has to come before the index is formed: at width 5, nx = 5 in row 0
                    // would give index 5, the first pixel of row 1.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int j = ny * w + nx;
                    if (seen[j] || !(g[j] > threshold)) continue;
                    seen[j] = 1;
                    stack.push_back(j);
                }
        }
        // Blobs past the cap are left out, so the size of blobs equals the highest label.
        if (label) o.blobs.push_back(b);
    }
    return o;
}

void expectSameLabelling(ISeqLabelImg& op, const Oracle& o, int w, int h)
{
    // A differing count stops the comparison here, before the blob loop would index past the
    // expected list.
    ASSERT_EQ(op.getNumberOfObjects(), static_cast<int>(o.blobs.size()));
    ASSERT_EQ(op.getSize(), ISize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(op.getPixel(x, y), o.labels[static_cast<std::size_t>(y) * w + x])
                << x << " " << y;
    for (int k = 1; k <= op.getNumberOfObjects(); ++k) {
        const IBlob& b = op.getBlob(k);
        const IBlob& e = o.blobs[static_cast<std::size_t>(k - 1)];
        EXPECT_EQ(b.xmin, e.xmin);
        EXPECT_EQ(b.xmax, e.xmax);
        EXPECT_EQ(b.ymin, e.ymin);
        EXPECT_EQ(b.ymax, e.ymax);
        EXPECT_EQ(b.area, e.area);
        EXPECT_DOUBLE_EQ(b.sum, e.sum);
        EXPECT_DOUBLE_EQ(b.sumX, e.sumX);
        EXPECT_DOUBLE_EQ(b.sumY, e.sumY);
        EXPECT_EQ(b.maxGrey, e.maxGrey);
    }
}

}  // namespace

TEST(ISeqLabelImg, EqualsABruteForceFloodFillOnRandomImages)
{
    // Dense noise makes long, branching 8-connected blobs; sparse noise many
    // small ones; wide images exercise the vector scan of background.
    const struct {
        int w, h;
        double density;
        IDataType input, labels;
    } cases[] = {
        {57, 41, 0.45, IDataType::UChar, IDataType::UShort},
        {70, 23, 0.15, IDataType::UChar, IDataType::UChar},
        {131, 37, 0.05, IDataType::UShort, IDataType::UShort},
        {40, 40, 0.55, IDataType::Float, IDataType::UShort},
        {33, 29, 0.3, IDataType::Short, IDataType::UShort},
        {613, 16, 0.004, IDataType::UChar, IDataType::UShort},
        {300, 9, 0.02, IDataType::UChar, IDataType::UChar},
    };
    unsigned seed = 11;
    for (const auto& c : cases) {
        for (int trial = 0; trial < 4; ++trial) {
            std::mt19937 engine(seed++);
            std::uniform_real_distribution<double> u(0.0, 1.0);
            std::uniform_int_distribution<int> grey(31, 250);
            std::vector<double> g(static_cast<std::size_t>(c.w) * c.h);
            // Object pixels get 31 to 250 and the rest 0 to 30, since 61 % 31 is 30. With the
            // threshold at 30, some background pixels sit exactly on it and must stay unlabelled.
            for (double& v : g) v = u(engine) < c.density ? grey(engine) : grey(engine) % 31;
            IImage image(ISize(c.w, c.h), c.input);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) image.setPixel(x, y, g[static_cast<std::size_t>(y) * c.w + x]);
            ISeqLabelImg op(&image);
            op.setDataType(c.labels);
            op.intensityThreshold = 30.0;
            op.setAltered(1);
            // The cap is the largest value the label type can hold.
            const int cap = c.labels == IDataType::UChar ? 255 : 65535;
            expectSameLabelling(op, floodFill(g, c.w, c.h, 30.0, cap), c.w, c.h);
        }
    }
}

TEST(ISeqLabelImg, RegionResultsAreInRegionCoordinatesAndStopAtTheInput)
{
    const int w = 48, h = 36;
    std::mt19937 engine(5);
    std::uniform_int_distribution<int> grey(0, 255);
    std::vector<double> g(static_cast<std::size_t>(w) * h);
    for (double& v : g) v = grey(engine);
    IImage image(ISize(w, h), IDataType::UChar);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, g[static_cast<std::size_t>(y) * w + x]);
    // Inside, and reaching past every side of the input.
    const struct {
        // The second region ends at column 70 of 48 and row 50 of 36; the third starts 6 columns
        // left of and 4 rows above the input.
        int x0, y0, rw, rh;
    } regions[] = {{7, 5, 20, 17}, {30, 20, 40, 30}, {-6, -4, 20, 15}};
    for (const auto& r : regions) {
        // The oracle sees the region with background where the input is missing.
        std::vector<double> crop(static_cast<std::size_t>(r.rw) * r.rh, 0.0);
        for (int y = 0; y < r.rh; ++y)
            for (int x = 0; x < r.rw; ++x) {
                // For the third region, pixel (6, 4) is the input's (0, 0). Whatever falls outside
                // keeps 0, unlike the blurs, which extend the edge.
                const int sx = r.x0 + x, sy = r.y0 + y;
                if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                    crop[static_cast<std::size_t>(y) * r.rw + x] = g[static_cast<std::size_t>(sy) * w + sx];
            }
        ISeqLabelImg op(&image);
        op.intensityThreshold = 128.0;
        op.setOffset(r.x0, r.y0);
        op.setSize(r.rw, r.rh);
        // The largest region has 1200 pixels, so the cap cannot come into play. The expected boxes
        // and sums are in region coordinates because the fill sees the crop alone.
        expectSameLabelling(op, floodFill(crop, r.rw, r.rh, 128.0, 65535), r.rw, r.rh);
    }
}

TEST(ISeqLabelImg, LabelTypeCapsTheNumberOfBlobs)
{
    // 300 isolated pixels: a UChar label image labels the first 255 only.
    const int w = 60, h = 20;
    IImage image(ISize(w, h), IDataType::UChar);
    // Thirty pixels per row at every second column and row leave a gap on all sides, so no two
    // touch even diagonally.
    for (int i = 0; i < 300; ++i) image.setPixel((i % 30) * 2, (i / 30) * 2, 200.0);
    ISeqLabelImg op(&image);
    op.intensityThreshold = 100.0;
    op.setDataType(IDataType::UChar);
    EXPECT_EQ(op.getNumberOfObjects(), 255);
    // 254 % 30 is 14 and 254 / 30 is 8, which puts the pixel at (28, 16) with label 255.
    EXPECT_EQ(op.getPixel(28, 16), 255.0);  // pixel 254 (0-based)
    EXPECT_EQ(op.getPixel(30, 16), 0.0);    // pixel 255: not labelled
    EXPECT_EQ(op.getBlob(255).xmin, 28);
    EXPECT_THROW(op.getBlob(256), std::out_of_range);
    // Changing the label type is enough to get a new labelling; no setAltered is needed.
    op.setDataType(IDataType::UShort);
    EXPECT_EQ(op.getNumberOfObjects(), 300);
    EXPECT_THROW(op.setDataType(IDataType::Float), std::invalid_argument);
}

TEST(ISeqLabelImg, ThresholdIsStrictAndFollowsSetAltered)
{
    // The row reads 30, 0, 31, 0, 255. The zeros separate the objects, so the count tells how many
    // of the three values exceed the threshold.
    IImage image(ISize(5, 1), IDataType::UChar);
    image.setPixel(0, 0, 30.0);
    image.setPixel(2, 0, 31.0);
    image.setPixel(4, 0, 255.0);
    ISeqLabelImg op(&image);
    op.intensityThreshold = 30.0;
    op.setAltered(1);
    EXPECT_EQ(op.getNumberOfObjects(), 2);
    op.intensityThreshold = 30.5;  // not seen until marked altered
    EXPECT_EQ(op.getNumberOfObjects(), 2);
    op.intensityThreshold = 254.9;
    op.setAltered(1);
    EXPECT_EQ(op.getNumberOfObjects(), 1);
    op.intensityThreshold = 255.0;
    op.setAltered(1);
    EXPECT_EQ(op.getNumberOfObjects(), 0);
    op.intensityThreshold = -1.0;  // every pixel
    op.setAltered(1);
    EXPECT_EQ(op.getNumberOfObjects(), 1);
    // At -1 even the zeros are objects, and the whole row joins into one blob.
    EXPECT_EQ(op.getBlob(1).area, 5u);

    ISeqLabelImg orphan;
    // Without an input the getter throws instead of reporting zero objects.
    EXPECT_THROW(orphan.getNumberOfObjects(), std::logic_error);
}

TEST(ISeqLabelImg, RelabellingTheSameOperatorEqualsAFreshLabelling)
{
    // One operator over changing pixels, regions and label types: each result
    // equals the flood fill (the output keeps no label of an earlier run).
    const int w = 64, h = 48;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    IImage image(pixels.data(), ISize(w, h), IDataType::UChar);
    ISeqLabelImg op(&image);
    op.intensityThreshold = 100.0;
    std::mt19937 engine(21);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int round = 0; round < 8; ++round) {
        // Dense and sparse rounds alternate, so labels left from a dense round would stand out on
        // the background of the next.
        const double density = round % 2 ? 0.1 : 0.4;
        for (auto& p : pixels) p = u(engine) < density ? 200 : 10;
        // The pixels were written through the vector, not the image, so the operator learns of
        // them only through this call.
        image.setAltered(IObject::kDataPtrAltered);
        // The type stays UChar for all later rounds, which is why the expected cap is 255 from
        // round 4 on.
        if (round == 4) op.setDataType(IDataType::UChar);
        const bool region = round >= 6;
        if (region) {
            op.setOffset(8, 6);
            op.setSize(40, 30);
        }
        // In the region rounds the expected array is a 40 x 30 copy whose first value is the
        // input's pixel (8, 6), at index 6 * 64 + 8 = 392.
        const int rw = region ? 40 : w, rh = region ? 30 : h;
        std::vector<double> g(static_cast<std::size_t>(rw) * rh);
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
                g[static_cast<std::size_t>(y) * rw + x] =
                    pixels[static_cast<std::size_t>(y + (region ? 6 : 0)) * w + x + (region ? 8 : 0)];
        expectSameLabelling(op, floodFill(g, rw, rh, 100.0, round >= 4 ? 255 : 65535), rw, rh);
    }
}
