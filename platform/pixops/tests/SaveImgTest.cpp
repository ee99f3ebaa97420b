/*
 * Saves images as TIFF and reads them back through libtiff, comparing size, depth, compression tag
 * and pixel bytes. The main test fills an image and, row by row, a byte vector with the same
 * content, then writes it once per compression mode to its own file. The second test checks that
 * an unsupported pixel type and a path in a missing directory throw different exceptions.
 */
#include "platform/pixops/SaveImg.h"

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include <stdexcept>
#include "platform/pixops/IImage.h"
#include "testing/TestSupport.h"

namespace {

struct TiffRead {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0, compression = 0, samples = 0;
    std::vector<unsigned char> bytes;  // rows one after the other
};

// If the file cannot be opened, the zero-initialised result is returned, so the caller's checks on
// width and height fail instead of the helper crashing.
TiffRead readTiffBack(const std::string& path)
{
    TiffRead r;
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    if (!tiff) return r;
    // TIFFGetField takes untyped variable arguments, so each field's width must match its tag: 32
    // bits for the dimensions, 16 for the others.
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &r.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &r.height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &r.bits);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &r.compression);
    // The defaulted call supplies 1 when the file carries no such tag.
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &r.samples);
    std::vector<unsigned char> line(TIFFScanlineSize(tiff));
    for (std::uint32_t y = 0; y < r.height; ++y) {
        // An unreadable row ends the loop and leaves bytes short, which the comparison with the
        // expected bytes reports.
        if (TIFFReadScanline(tiff, line.data(), y, 0) < 0) break;
        r.bytes.insert(r.bytes.end(), line.begin(), line.end());
    }
    TIFFClose(tiff);
    return r;
}

}  // namespace

// Every mode and both depths read back pixel for pixel, with the mode's tag.
TEST(SaveImg, DepthsAndCompressionsReadBack)
{
    testsupport::TempDir dir("saveimg");
    const ISize size{37, 11};
    for (IDataType type : {IDataType::UChar, IDataType::UShort}) {
        IImage image(size, type);
        std::vector<unsigned char> expected;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                // Runs and steps, so that each compression has work.
                const unsigned v = x < 12 ? 200u : static_cast<unsigned>(x * 7 + y * 13);
                // The values reach 36 * 7 + 10 * 13 = 382, and the casts wrap them: 382 becomes
                // 126 in 8 bits and 382 * 257 becomes 0x7F7E in 16. Up to 255 both bytes of a
                // 16-bit value are equal, so only the larger values would reveal swapped bytes.
                if (type == IDataType::UChar) {
                    image.row<std::uint8_t>(y)[x] = static_cast<std::uint8_t>(v);
                } else {
                    image.row<std::uint16_t>(y)[x] = static_cast<std::uint16_t>(v * 257);
                }
            }
            // The expected bytes are taken in memory order, which matches because libtiff returns
            // 16-bit samples in the host's byte order.
            const auto* row = reinterpret_cast<const unsigned char*>(
                type == IDataType::UChar ? static_cast<const void*>(image.row<std::uint8_t>(y))
                                         : static_cast<const void*>(image.row<std::uint16_t>(y)));
            expected.insert(expected.end(), row,
                            row + size.width * (type == IDataType::UChar ? 1 : 2));
        }
        const std::pair<ICompressionMode, std::uint16_t> modes[] = {
            {ICM_None, COMPRESSION_NONE},
            {ICM_RunLength, COMPRESSION_PACKBITS},
            {ICM_Lzw, COMPRESSION_LZW},
            {ICM_Deflate, COMPRESSION_ADOBE_DEFLATE},
        };
        for (const auto& [mode, tag] : modes) {
            // Depth and mode are both part of the name, so no case reads back another's file.
            const std::string file = dir / ("img_" + std::to_string(static_cast<int>(type)) +
                                            "_" + std::to_string(mode) + ".tiff");
            saveImg(&image, file.c_str(), mode);
            const TiffRead back = readTiffBack(file);
            EXPECT_EQ(back.width, 37u) << file;
            EXPECT_EQ(back.height, 11u) << file;
            EXPECT_EQ(back.bits, type == IDataType::UChar ? 8 : 16) << file;
            EXPECT_EQ(back.samples, 1) << file;
            EXPECT_EQ(back.compression, tag) << file;
            EXPECT_EQ(back.bytes, expected) << file;
        }
    }
}

TEST(SaveImg, OtherPixelTypesAndBadPathsRaise)
{
    testsupport::TempDir dir("saveimg");
    IImage floats(ISize{4, 4}, IDataType::Float);
    const std::string file = dir / "f.tiff";
    EXPECT_THROW(saveImg(&floats, file.c_str(), ICM_None), std::invalid_argument);
    IImage bytes(ISize{4, 4}, IDataType::UChar);
    EXPECT_THROW(saveImg(&bytes, (dir / "missing/x.tiff").c_str(), ICM_None),
                 std::runtime_error);
}
