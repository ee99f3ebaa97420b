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
        EXPECT_EQ(image.getPitch(), 5 * c.elemSize);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) EXPECT_EQ(image.getPixel(x, y), 0.0);
    }
    EXPECT_EQ(IDataType(64), IDataType::Float);  // the library code of 32-bit float images
}

TEST(IImage, PixelsConvertToTheirType)
{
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
        EXPECT_EQ(image.getPixel(0, 1), 0.0);
    }
}

TEST(IImage, RowMajorLayoutAndZeroing)
{
    IImage image(ISize(3, 2), IDataType::Double);
    image.setPixel(2, 1, 7.5);
    image.setPixel(0, 1, -1.0);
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
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {4, 0}, {0, 3}}) {
        EXPECT_THROW(image.setPixel(x, y, 1.0), std::out_of_range);
        EXPECT_THROW(image.getPixel(x, y), std::out_of_range);
    }
    EXPECT_THROW(IImage(ISize(-1, 2), IDataType::UChar), std::invalid_argument);
    EXPECT_THROW(IImage(ISize(2, 2), IDataType(3)), std::invalid_argument);
    IImage empty;
    EXPECT_EQ(empty.getData(), nullptr);
    empty.zeroed();
}

TEST(IKernel, CopiesItsValues)
{
    std::vector<double> values{1, 2, 3, 4, 5, 6};
    IKernel kernel(IDataType::Double, values.data(), 3, 2);
    values.assign(6, 0.0);
    EXPECT_EQ(kernel.getWidth(), 3);
    EXPECT_EQ(kernel.getHeight(), 2);
    EXPECT_EQ(kernel.getDataType(), IDataType::Double);
    EXPECT_FALSE(kernel.isSeparable());
    EXPECT_EQ(kernel.getValue(0, 0), 1.0);
    EXPECT_EQ(kernel.getValue(2, 0), 3.0);
    EXPECT_EQ(kernel.getValue(0, 1), 4.0);
    EXPECT_EQ(static_cast<const double*>(kernel.getData())[5], 6.0);
    EXPECT_THROW(kernel.getValue(3, 0), std::out_of_range);

    const std::uint16_t shorts[] = {7, 65535};
    IKernel k16(IDataType::UShort, shorts, 2, 1);
    EXPECT_EQ(k16.getValue(1, 0), 65535.0);

    EXPECT_THROW(IKernel(IDataType::Double, nullptr, 2, 2), std::invalid_argument);
    EXPECT_THROW(IKernel(IDataType::Double, values.data(), -1, 2), std::invalid_argument);
    EXPECT_NO_THROW(IKernel(IDataType::Double, nullptr, 0, 0));
}
