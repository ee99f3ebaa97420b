/*
 * Checks the averaging of a fixed number of 8-bit images. Calls have to follow an order: init sets
 * the number, addImage is called that many times, and only then can the mean be read; a call out
 * of turn raises an error whose text the tests match. A single image comes back in 8 bits, while
 * the mean of four is a float image.
 */
#include "acquisition/grabmaster/MeanImgCtrl.h"

#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"

namespace {

// A 3 x 2 8-bit image of the given pixels, row after row.
std::unique_ptr<IImage> image(std::vector<int> pixels, int width = 3, int height = 2)
{
    auto img = std::make_unique<IImage>(ISize(width, height), IDataType::UChar);
    // pixels must hold width * height values, since the index is not checked. With width 3, pixel
    // (1, 1) is element 1 * 3 + 1 = 4.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) img->setPixel(x, y, pixels[std::size_t(y * width + x)]);
    return img;
}

}  // namespace

TEST(MeanImgCtrlTest, UseBeforeInitRaises)
{
    MeanImgCtrl mean;
    EXPECT_FALSE(mean.isInit());
    // A refused init leaves the object uninitialised, so the calls below still have to ask for
    // init.
    EXPECT_TRUE(testsupport::raises([&] { mean.init(0); },
                                    "Invalid number images for mean, should not be null"));
    // std::function gives the lambdas one common type, so a single loop can run them. Their
    // results are dropped because only the error counts.
    const std::function<void()> calls[] = {
        [&] { mean.getNbImagesForMean(); },  [&] { mean.getNbAddedImages(); },
        [&] { mean.getNbRemainingImages(); }, [&] { mean.getBoolWorkComplete(); },
        [&] { mean.getMeanImageDataType(); }, [&] { mean.addImage(image({0, 0, 0, 0, 0, 0}).get()); },
    };
    for (const auto& call : calls) EXPECT_TRUE(testsupport::raises(call, "Call init before use"));
}

TEST(MeanImgCtrlTest, OneImageIsItsOwnMean)
{
    MeanImgCtrl mean;
    mean.init(1);
    EXPECT_EQ(mean.getMeanImageDataType(), IDataType::UChar);
    EXPECT_TRUE(testsupport::raises([&] { mean.getMeanImage(); },
                                    "Current work not complete, can't get mean image"));
    const auto img = image({1, 2, 3, 250, 251, 255});
    // addImage gets a plain pointer. The test keeps the image and reads it again below for the
    // comparison.
    mean.addImage(img.get());
    EXPECT_TRUE(mean.getBoolWorkComplete());
    const IImage* result = mean.getMeanImage();
    ASSERT_EQ(result->getSize(), img->getSize());
    EXPECT_EQ(result->getDataType(), IDataType::UChar);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(result->getPixel(x, y), img->getPixel(x, y));
}

TEST(MeanImgCtrlTest, MeanOfFourImagesInFloats)
{
    MeanImgCtrl mean;
    mean.init(4);
    EXPECT_EQ(mean.getMeanImageDataType(), IDataType::Float);
    // The second pixel adds up to 1019, far above the 255 that 8 bits hold, so the sum needs a
    // wider type. The third gives 101 / 4 = 25.25, whose fraction an integer mean would lose.
    const std::vector<std::vector<int>> images = {
        {0, 255, 10, 1, 7, 100}, {0, 255, 20, 0, 8, 101}, {0, 255, 30, 0, 9, 102},
        {0, 254, 41, 0, 10, 104}};
    // Sums 0, 1019, 101, 1, 34, 407 over 4.
    const float expected[] = {0.0f, 254.75f, 25.25f, 0.25f, 8.5f, 101.75f};
    for (std::size_t i = 0; i < images.size(); ++i) {
        EXPECT_EQ(mean.getNbRemainingImages(), 4 - i);
        // The temporary image is destroyed at the end of this statement, so addImage has to take
        // what it needs during the call.
        mean.addImage(image(images[i]).get());
        EXPECT_EQ(mean.getNbAddedImages(), i + 1);
    }
    EXPECT_TRUE(mean.getBoolWorkComplete());
    const IImage* result = mean.getMeanImage();
    ASSERT_EQ(result->getDataType(), IDataType::Float);
    // Quarters have an exact float form, so the values can be compared without a tolerance.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(result->row<float>(y)[x], expected[y * 3 + x]) << x << "," << y;
    EXPECT_TRUE(testsupport::raises([&] { mean.addImage(image(images[0]).get()); },
                                    "Current work already complete, can't add image for mean"));
}

TEST(MeanImgCtrlTest, RefusedImagesLeaveTheCount)
{
    MeanImgCtrl mean;
    mean.init(3);
    IImage floating(ISize(3, 2), IDataType::Float);
    EXPECT_TRUE(testsupport::raises([&] { mean.addImage(&floating); },
                                    "Invalid input image type for image mean"));
    EXPECT_EQ(mean.getNbAddedImages(), 0u);
    mean.addImage(image({1, 1, 1, 1, 1, 1}).get());
    // 2 x 3 has the same six pixels as the accepted 3 x 2, so comparing the pixel count would not
    // be enough to refuse it.
    EXPECT_TRUE(testsupport::raises([&] { mean.addImage(image({1, 1, 1, 1, 1, 1}, 2, 3).get()); },
                                    "Invalid image size, can't process mean image"));
    // Here the size matches the accepted image, so the type alone is the reason for refusal.
    EXPECT_TRUE(testsupport::raises([&] { mean.addImage(&floating); },
                                    "Invalid input image type for image mean"));
    EXPECT_EQ(mean.getNbAddedImages(), 1u);

    // A new init starts again; reset forgets everything.
    mean.init(2);
    EXPECT_EQ(mean.getNbAddedImages(), 0u);
    // The 2 x 3 size refused above is accepted now, because the new init has dropped the size of
    // the earlier work.
    mean.addImage(image({1, 1, 1, 1, 1, 1}, 2, 3).get());
    mean.reset();
    EXPECT_FALSE(mean.isInit());
}
