/*
 * Covers pixel storage, conversion, bounds, ownership and copying of images, and the copying of
 * kernel values. Much of it turns on who holds the pixels: an image that owns them gets fresh
 * zeros when its shape or type changes, while one over a caller's buffer just reads the same bytes
 * differently. Refused calls are also checked for leaving the earlier state alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/pixops/IImage.h"
#include "platform/pixops/IKernel.h"

TEST(IImage, NewImageIsZeroWithRowsOfItsTypeSize)
{
    const struct {
        IDataType type;
        int elemSize;
    } cases[] = {{IDataType::UChar, 1},
                 {IDataType::UShort, 2},
                 {IDataType::Float, 4},
                 {IDataType::Double, 8}};
    for (const auto& c : cases) {
        IImage image(ISize(5, 3), c.type);
        EXPECT_EQ(image.getSize(), ISize(5, 3));
        EXPECT_EQ(image.getDataType(), c.type);
        // The pitch is in bytes and rows have no padding: 5 Float pixels take 20.
        EXPECT_EQ(image.getPitch(), 5 * c.elemSize);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(image.getPixel(x, y), 0.0);
    }
    EXPECT_EQ(IDataType(64), IDataType::Float);  // the library code of 32-bit float images
}

TEST(IImage, PixelsConvertToTheirType)
{
    // Integer types round to the nearest value and clamp to their range, and NaN becomes 0. Float
    // keeps the nearest single-precision value, so 0.1 comes back as 0.1f.
    const struct {
        IDataType type;
        double in, out;
    } cases[] = {
        {IDataType::UChar, 12.6, 13.0},
        {IDataType::UChar, 300.0, 255.0},
        {IDataType::UChar, -5.0, 0.0},
        {IDataType::UChar, NAN, 0.0},
        {IDataType::UShort, 70000.0, 65535.0},
        {IDataType::UShort, 1234.4, 1234.0},
        {IDataType::Float, 0.1, static_cast<double>(0.1f)},
        {IDataType::Double, 0.1, 0.1},
    };
    for (const auto& c : cases) {
        IImage image(ISize(2, 2), c.type);
        image.setPixel(1, 0, c.in);
        EXPECT_EQ(image.getPixel(1, 0), c.out) << static_cast<int>(c.type) << " " << c.in;
        // A second pixel is read to show that the write touched nothing there.
        EXPECT_EQ(image.getPixel(0, 1), 0.0);
    }
}

TEST(IImage, RowMajorLayoutAndZeroing)
{
    IImage image(ISize(3, 2), IDataType::Double);
    image.setPixel(2, 1, 7.5);
    image.setPixel(0, 1, -1.0);
    // Pixel (x, y) lies at index y * width + x, so (2, 1) is element 5.
    const double* p = static_cast<const double*>(image.getData());
    EXPECT_EQ(p[1 * 3 + 2], 7.5);
    EXPECT_EQ(p[1 * 3 + 0], -1.0);
    image.zeroed();
    EXPECT_EQ(image.getPixel(2, 1), 0.0);
    EXPECT_EQ(image.getPixel(0, 1), 0.0);
}

TEST(IImage, AccessOutsideIsRefused)
{
    IImage image(ISize(4, 3), IDataType::UChar);
    // Each pair is one step outside a different edge.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) {
        EXPECT_THROW(image.setPixel(x, y, 1.0), std::out_of_range);
        EXPECT_THROW(image.getPixel(x, y), std::out_of_range);
    }
    EXPECT_THROW(IImage(ISize(-1, 2), IDataType::UChar), std::invalid_argument);
    EXPECT_THROW(IImage(ISize(2, 2), IDataType(3)), std::invalid_argument);
    // A default image has no pixels, and zeroing it must do nothing rather than fail.
    IImage empty;
    EXPECT_EQ(empty.getData(), nullptr);
    empty.zeroed();
}

TEST(IKernel, CopiesItsValues)
{
    std::vector<double> values{1, 2, 3, 4, 5, 6};
    IKernel kernel(IDataType::Double, values.data(), 3, 2);
    // Overwriting the source shows that the kernel reads its own copy.
    values.assign(6, 0.0);
    EXPECT_EQ(kernel.getWidth(), 3);
    EXPECT_EQ(kernel.getHeight(), 2);
    EXPECT_EQ(kernel.getDataType(), IDataType::Double);
    EXPECT_FALSE(kernel.isSeparable());
    EXPECT_EQ(kernel.getValue(0, 0), 1.0);
    EXPECT_EQ(kernel.getValue(2, 0), 3.0);
    // Values are taken row by row: (0, 1) is index 1 * 3 + 0, the fourth value.
    EXPECT_EQ(kernel.getValue(0, 1), 4.0);
    EXPECT_EQ(static_cast<const double*>(kernel.getData())[5], 6.0);
    EXPECT_THROW(kernel.getValue(3, 0), std::out_of_range);

    const std::uint16_t shorts[] = {7, 65535};
    IKernel k16(IDataType::UShort, shorts, 2, 1);
    EXPECT_EQ(k16.getValue(1, 0), 65535.0);

    EXPECT_THROW(IKernel(IDataType::Double, nullptr, 2, 2), std::invalid_argument);
    EXPECT_THROW(IKernel(IDataType::Double, values.data(), -1, 2), std::invalid_argument);
    // A null pointer is accepted when there are no values to read.
    EXPECT_NO_THROW(IKernel(IDataType::Double, nullptr, 0, 0));
}

TEST(IImage, BorrowedPixelsAreReadAndWrittenInPlace)
{
    std::uint16_t pixels[6] = {1, 2, 3, 4, 5, 6};
    IImage image(pixels, ISize(3, 2), IDataType::UShort);
    EXPECT_TRUE(image.getBuffer().isBorrowed());
    EXPECT_EQ(image.getData(), pixels);
    EXPECT_EQ(image.getPixel(2, 1), 6.0);
    image.setPixel(0, 1, 40.0);
    // Pixel (0, 1) of a 3-wide image is element 3 of the caller's array.
    EXPECT_EQ(pixels[3], 40);
    // A new shape over the same buffer only changes how it is read.
    image.setSize(2, 3);
    // With a width of 2, pixel (1, 2) is element 2 * 2 + 1 = 5, which still holds 6.
    EXPECT_EQ(image.getPixel(1, 2), 6.0);
    EXPECT_EQ(image.getData(), pixels);
    image.setDataType(IDataType::UChar);
    // Two columns of one byte each; the buffer itself is unchanged.
    EXPECT_EQ(image.getPitch(), 2);

    std::uint8_t other[4] = {9, 8, 7, 6};
    // The shape shrinks first, because the next buffer has just the 4 bytes that 2 x 2 UChar
    // pixels need.
    image.setSize(ISize(2, 2));
    image.getBuffer().setDataPtr(other);
    EXPECT_EQ(image.getPixel(1, 1), 6.0);

    // An own image given a caller's buffer stops owning pixels.
    IImage own(ISize(2, 2), IDataType::UChar);
    own.getBuffer().setDataPtr(other);
    EXPECT_EQ(own.getPixel(0, 0), 9.0);
}

TEST(IImage, NewShapeGivesOwnImagesNewZeroPixels)
{
    IImage image(ISize(2, 2), IDataType::UChar);
    image.setPixel(1, 1, 5.0);
    // Another shape discards the old pixels: the 5 is gone and the new ones start at 0.
    image.setSize(3, 1);
    EXPECT_EQ(image.getSize(), ISize(3, 1));
    EXPECT_EQ(image.getPixel(2, 0), 0.0);
    image.setPixel(2, 0, 7.0);
    image.setSize(3, 1);  // same size: pixels kept
    EXPECT_EQ(image.getPixel(2, 0), 7.0);
    image.setDataType(IDataType::Float);
    // The type change also gives new zero pixels, 3 columns of 4 bytes to a row.
    EXPECT_EQ(image.getPitch(), 12);
    EXPECT_EQ(image.getPixel(2, 0), 0.0);
    EXPECT_THROW(image.setSize(-1, 2), std::invalid_argument);
    // The refused size leaves the old one in place.
    EXPECT_EQ(image.getSize(), ISize(3, 1));
}

TEST(IImage, SubTileCopiesOnlyThePixelsInsideTheImage)
{
    IImage image(ISize(4, 3), IDataType::UChar);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) image.setPixel(x, y, 10 * y + x);
    // The fill value 99 marks the cells that the copy must leave alone.
    std::vector<std::uint8_t> dst(5 * 4, 99);
    // Tile (2, 1) of 3 x 3: columns 2, 3 and rows 1, 2 lie in the image.
    image.getSubTile(2, 1, 3, 3, dst.data(), 1, 0, 5, 4);
    // The tile lands at column 1, row 0 of the 5 x 4 buffer, so image pixel (2, 1), value 12, goes
    // to cell (1, 0). The tile's third column and row lie outside the image and keep their 99.
    const std::vector<std::uint8_t> expected = {
        99, 12, 13, 99, 99,  //
        99, 22, 23, 99, 99,  //
        99, 99, 99, 99, 99,  //
        99, 99, 99, 99, 99,
    };
    EXPECT_EQ(dst, expected);
    // A tile wholly outside copies nothing; one that overflows its buffer is refused.
    image.getSubTile(-5, 0, 2, 2, dst.data(), 0, 0, 5, 4);
    EXPECT_EQ(dst, expected);
    // Three columns from column 3 would need a width of 6, and the buffer has 5. The tile's full
    // size counts here.
    EXPECT_THROW(image.getSubTile(0, 0, 3, 3, dst.data(), 3, 0, 5, 4), std::invalid_argument);
    EXPECT_THROW(image.getSubTile(0, 0, 1, 1, nullptr, 0, 0, 1, 1), std::invalid_argument);
}

TEST(IDataType, ShortIsSigned16Bit)
{
    IImage image(ISize(2, 1), IDataType::Short);
    EXPECT_EQ(IDataType(16), IDataType::Short);
    // Below the signed 16-bit range, so it clamps to -32768 instead of wrapping.
    image.setPixel(0, 0, -40000.0);
    image.setPixel(1, 0, 1020.4);
    EXPECT_EQ(image.getPixel(0, 0), -32768.0);
    EXPECT_EQ(image.getPixel(1, 0), 1020.0);
    EXPECT_EQ(image.getPitch(), 4);
}

TEST(IImage, CopyTakesSizeAndValuesAndKeepsItsType)
{
    std::uint8_t pixels[6] = {0, 1, 2, 200, 254, 255};
    IImage source(pixels, ISize(3, 2), IDataType::UChar);

    IImage asFloat(ISize(1, 1), IDataType::Float);
    // The target takes over the size, here from 1 x 1 to 3 x 2, while the values convert to its
    // own type.
    asFloat.copy(&source);
    EXPECT_EQ(asFloat.getDataType(), IDataType::Float);
    EXPECT_EQ(asFloat.getSize(), ISize(3, 2));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(asFloat.getPixel(i % 3, i / 3), pixels[i]);

    IImage asWord(ISize(3, 2), IDataType::UShort);
    asWord.copy(&source);
    EXPECT_EQ(asWord.getPixel(2, 1), 255.0);

    // Back into the caller's pixels, which stay in place.
    asFloat.setPixel(0, 0, 17.0);
    // This works on borrowed pixels because both images are 3 x 2, so the values go straight into
    // the caller's array.
    source.copy(&asFloat);
    EXPECT_EQ(source.getData(), pixels);
    EXPECT_EQ(pixels[0], 17);
    IImage small(ISize(2, 2), IDataType::UChar);
    // A borrowed buffer cannot take another size. The refusal comes before any write, so pixels[1]
    // still holds 1.
    EXPECT_THROW(source.copy(&small), std::invalid_argument);
    EXPECT_EQ(pixels[1], 1);
    EXPECT_THROW(asFloat.copy(nullptr), std::invalid_argument);

    IImage empty;
    // Copying an empty image is valid and leaves the target empty too.
    asWord.copy(&empty);
    EXPECT_EQ(asWord.getSize(), ISize(0, 0));
    EXPECT_EQ(asWord.getData(), nullptr);
}

TEST(IImage, DataSizeAndBorrowedPixelsOutliveTheImage)
{
    // Width times height times bytes per pixel: 10 * 50 * 1 here, 2 and 4 bytes below.
    EXPECT_EQ(IDataSize(ISize(10, 50), IDataType::UChar), 500u);
    EXPECT_EQ(IDataSize(ISize(10, 50), IDataType::UShort), 1000u);
    EXPECT_EQ(IDataSize(ISize(10, 50), IDataType::Float), 2000u);
    EXPECT_EQ(IDataSize(ISize(0, 50), IDataType::Float), 0u);
    EXPECT_THROW(IDataSize(ISize(-1, 2), IDataType::UChar), std::invalid_argument);
    EXPECT_THROW(IDataSize(ISize(1, 2), IDataType(3)), std::invalid_argument);

    std::vector<std::uint16_t> pixels(4, 7);
    // Held by its base type so that the delete below goes through the base destructor. An image
    // that freed borrowed pixels would release the vector's memory here.
    IObject* image = new IImage(pixels.data(), ISize(2, 2), IDataType::UShort);
    static_cast<IImage*>(image)->zeroed();
    delete image;  // through the base: the caller's pixels stay
    // The zeros were written through the image into the vector and remain after the delete.
    EXPECT_EQ(pixels, std::vector<std::uint16_t>(4, 0));
}
