/*
 * Tests the steps of a detector for spoke-like corners, first singly and then joined. In Chain,
 * the Sobel operator supplies two gradient buffers and a magnitude, the spoke operator turns them
 * into a response image, the extractor lists candidate points, and the grouping step merges
 * neighbours using that response. The synthetic patterns have known centres, so found points can
 * be checked to half a pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/pixops/IGroupPointsNeighborhoodMethod.h"
#include "platform/pixops/IImage.h"
#include "platform/pixops/IMultiplyImg.h"
#include "platform/pixops/ISobelXYImg.h"
#include "platform/pixops/ISpokeDirectionImg.h"
#include "platform/pixops/ISpokeResultsExtractor.h"

namespace {

// Grey level of a pattern at (x, y), sampled 4 x 4 per pixel.
template <class Inside>
void render(IImage& image, Inside inside)
{
    // Pixel centres lie on whole coordinates, and the samples sit at -0.375, -0.125, 0.125 and
    // 0.375 around them. A pixel with 8 of 16 samples inside gets 30 + 200 * 8 / 16 = 130, which
    // gives edges a position finer than a pixel.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x) {
            int n = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) n += inside(x - 0.375 + 0.25 * i, y - 0.375 + 0.25 * j);
            image.setPixel(x, y, 30.0 + 200.0 * n / 16.0);
        }
}

// The whole chain on an image: candidates of the spoke response, grouped.
struct Chain {
    // The members are wired to each other by address, so a Chain has to stay where it was built.
    ISobelXYImg sobel;
    // These two start without size or data; run points them at the Sobel operator's own buffers,
    // so no gradient is copied.
    IImage gx{nullptr, ISize(), IDataType::Short};
    IImage gy{nullptr, ISize(), IDataType::Short};
    ISpokeDirectionImg spoke;
    ISpokeResultsExtractor extractor{&spoke};
    IGroupPointsNeighborhoodMethod group;

    explicit Chain(IImage& image)
    {
        sobel.setParent(&image, 0);
        spoke.setParent(&gx, 0);
        spoke.setParent(&gy, 1);
        spoke.setParent(&sobel, 2);
        group.setParent(&spoke, 0);
    }
    Ipp::ListPoint<double> run(int form)
    {
        IDataType type;
        // Both getters run before the loop body, so type holds what the second call wrote and
        // serves both images.
        for (auto [image, buffer] : {std::pair{&gx, sobel.getSobelXBuffer(type)},
                                     std::pair{&gy, sobel.getSobelYBuffer(type)}}) {
            image->setDataType(type);
            image->setSize(sobel.getSize());
            image->getBuffer().setDataPtr(buffer);
            // The image cannot notice that its buffer was exchanged, so the change is announced
            // for the spoke operator to pick up.
            image->setAltered(IObject::kDataPtrAltered);
        }
        extractor.setFormSearched(form);
        group.setInputListPoints(extractor.getListPtResult());
        return group.getResultListPoints();
    }
};

}  // namespace

TEST(ISobelXYImg, GradientsOfARampAndTheirMagnitude)
{
    IImage image(ISize(6, 5), IDataType::UChar);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) image.setPixel(x, y, 3 * x + 5 * y);
    ISobelXYImg sobel(&image);
    IDataType type;
    const auto* gx = static_cast<const std::int16_t*>(sobel.getSobelXBuffer(type));
    EXPECT_EQ(type, IDataType::Short);
    const auto* gy = static_cast<const std::int16_t*>(sobel.getSobelYBuffer(type));
    // Inside: 8 times the slope; on the border the edge pixel extends.
    EXPECT_EQ(gx[2 * 6 + 3], 24);
    EXPECT_EQ(gy[2 * 6 + 3], 40);
    EXPECT_EQ(gx[2 * 6 + 0], 12);
    EXPECT_EQ(sobel.getPixel(3, 2), std::round(std::hypot(24.0, 40.0)));
}

TEST(IMultiplyImg, MultipliesPixelByPixel)
{
    IImage a(ISize(3, 2), IDataType::Short), b(ISize(2, 2), IDataType::UChar);
    // The first input holds -2 to 3 in raster order, so (1, 1) is 2 and the product there is 6. At
    // (2, 1) it holds 3, but the second input has no third column, and the result is 0.
    for (int i = 0; i < 6; ++i) a.setPixel(i % 3, i / 3, i - 2);
    b.setPixel(0, 0, 1);
    b.setPixel(1, 1, 3);
    IMultiplyImg product;
    product.setParent(&a, 0);
    product.setParent(&b, 1);
    product.resetCheck();
    EXPECT_EQ(product.getDataType(), IDataType::Short);
    EXPECT_EQ(product.getPixel(0, 0), -2.0);
    EXPECT_EQ(product.getPixel(1, 1), 6.0);
    EXPECT_EQ(product.getPixel(2, 1), 0.0);  // past the second input
}

TEST(ISpokeDirectionImg, CornerOfFourQuadrantsGivesOnePointAtItsCentre)
{
    IImage image(ISize(60, 50), IDataType::UChar);
    const double cx = 31.3, cy = 24.6;
    // The inequality of the two tests makes two diagonally opposite quadrants bright, with all
    // four meeting at (cx, cy).
    render(image, [&](double x, double y) { return (x < cx) != (y < cy); });
    Chain chain(image);
    const Ipp::ListPoint<double> points = chain.run(1);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].x, cx, 0.5);
    EXPECT_NEAR(points[0].y, cy, 0.5);
    EXPECT_GT(chain.spoke.getPixel(31, 25), 80.0);
}

TEST(ISpokeDirectionImg, DiscsAndStraightEdgesAreNoSpokes)
{
    IImage disc(ISize(50, 50), IDataType::UChar);
    render(disc, [](double x, double y) { return std::hypot(x - 24.2, y - 25.1) < 6.0; });
    Chain onDisc(disc);
    EXPECT_EQ(onDisc.run(1).size(), 0u);
    // The other form finds the disc's centre.
    const Ipp::ListPoint<double> centre = onDisc.run(0);
    ASSERT_EQ(centre.size(), 1u);
    EXPECT_NEAR(centre[0].x, 24.2, 0.5);
    EXPECT_NEAR(centre[0].y, 25.1, 0.5);

    IImage edge(ISize(50, 50), IDataType::UChar);
    render(edge, [](double x, double y) { return x + 0.3 * y < 30.0; });
    Chain onEdge(edge);
    EXPECT_EQ(onEdge.run(1).size(), 0u);
}

TEST(IGroupPointsNeighborhoodMethod, MergesNeighboursByResponse)
{
    IImage response(ISize(40, 10), IDataType::Float);
    response.setPixel(5, 5, 100.0);
    response.setPixel(7, 5, 100.0);
    // The response is negative but strong, and the point is kept, so strength is judged by
    // magnitude.
    response.setPixel(30, 5, -90.0);
    response.setPixel(20, 5, 50.0);  // too weak
    IGroupPointsNeighborhoodMethod group;
    group.setParent(&response, 0);
    Ipp::ListPoint<double> in;
    for (double x : {5.0, 7.0, 30.0, 20.0}) in.push_back(Ipp::Point<double>(x, 5.0));
    group.setInputListPoints(in);
    const Ipp::ListPoint<double>& out = group.getResultListPoints();
    ASSERT_EQ(out.size(), 2u);
    // Points 5 and 7 have equal responses, so they merge midway at 6.
    EXPECT_DOUBLE_EQ(out[0].x, 6.0);
    EXPECT_DOUBLE_EQ(out[1].x, 30.0);
    // At distance 1, points 5 and 7 are too far apart to merge, which leaves 5, 7 and 30. The
    // field is plain, so setAltered has to follow.
    group.distance = 1;
    group.setAltered(1);
    EXPECT_EQ(group.getResultListPoints().size(), 3u);
}
