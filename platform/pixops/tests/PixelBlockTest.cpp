/*
 * Checks the storage behind images: blocks from a size limit upwards are mapped and aligned to 2
 * MiB, smaller ones are not, and both start at zero. Moving a block passes its bytes on and leaves
 * the source empty. An image keeps its large storage across size changes that fit, yet each new
 * shape has to read as zero.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/pixops/IImage.h"
#include "platform/pixops/PixelBlock.h"

TEST(PixelBlock, ImageSizedBlocksAreAlignedZeroMappingsSmallOnesHeapBytes)
{
    const struct {
        std::size_t bytes;
        bool mapped;
    } cases[] = {{1, false},
                 {PixelBlock::kMappedFrom - 1, false},
                 {PixelBlock::kMappedFrom, true},
                 {1624u * 1224u, true},
                 {(std::size_t(2) << 20) + 1, true}};
    for (const auto& c : cases) {
        PixelBlock block(c.bytes);
        ASSERT_NE(block.data(), nullptr);
        EXPECT_EQ(block.isMapped(), c.mapped) << c.bytes;
        EXPECT_GE(block.capacity(), c.bytes);
        if (c.mapped) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % (std::size_t(2) << 20), 0u);
            EXPECT_EQ(block.capacity() % (std::size_t(2) << 20), 0u);
        }
        std::size_t nonZero = 0;
        // The step is just under 4096, so at least one byte of every 4096-byte page is looked at
        // without reading them all.
        for (std::size_t i = 0; i < block.capacity(); i += 4093) nonZero += block.data()[i] != 0;
        EXPECT_EQ(nonZero + block.data()[c.bytes - 1], 0u);
        block.data()[c.bytes - 1] = 1;  // writable to the last byte
    }
    EXPECT_EQ(PixelBlock(0).data(), nullptr);
}

TEST(PixelBlock, MovesHandOverTheBytesOnce)
{
    PixelBlock a(PixelBlock::kMappedFrom);
    unsigned char* bytes = a.data();
    bytes[5] = 9;
    PixelBlock b(std::move(a));
    // Reading the source after the move is intended: it must be empty, so that a single block owns
    // the bytes.
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(b.data(), bytes);
    PixelBlock c(16);
    c = std::move(b);
    EXPECT_EQ(c.data()[5], 9);
    EXPECT_TRUE(c.isMapped());
    c = PixelBlock();
    EXPECT_EQ(c.data(), nullptr);
}

TEST(IImage, ReusedLargeStorageIsZeroedAgain)
{
    // A camera-sized image keeps its mapping when it shrinks and grows within
    // it; every new shape still starts at zero.
    IImage image(ISize(1624, 1224), IDataType::UChar);
    unsigned char* first = static_cast<unsigned char*>(image.getData());
    image.setPixel(1623, 1223, 200.0);
    image.setPixel(0, 0, 17.0);
    image.setSize(1600, 1200);
    EXPECT_EQ(image.getData(), first);
    EXPECT_EQ(image.getPixel(0, 0), 0.0);
    EXPECT_EQ(image.getPixel(1599, 1199), 0.0);
    image.setPixel(10, 10, 3.0);
    image.setSize(1624, 1224);
    EXPECT_EQ(image.getData(), first);
    // This pixel was written in the smaller shape, and the next one in the first shape outside the
    // smaller one, so growing has to clear both areas.
    EXPECT_EQ(image.getPixel(10, 10), 0.0);
    EXPECT_EQ(image.getPixel(1623, 1223), 0.0);
    image.setDataType(IDataType::UShort);  // twice the bytes: a new mapping, zero
    EXPECT_EQ(image.getPixel(1623, 1223), 0.0);
}
