/*
 * Checks the arguments, describes a single-channel image through TIFF tags, then writes it row by
 * row and ends with the directory. The checks come before the file is opened, so a refused call
 * leaves an existing file at the path untouched.
 */
#include "platform/pixops/SaveImg.h"

#include <tiffio.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pixops/IImage.h"

namespace {

// Lets unique_ptr close the file on the exceptions thrown below too.
struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

uint16_t tiffCompression(ICompressionMode mode)
{
    switch (mode) {
    case ICM_None: return COMPRESSION_NONE;
    case ICM_RunLength: return COMPRESSION_PACKBITS;
    case ICM_Lzw: return COMPRESSION_LZW;
    case ICM_Deflate: return COMPRESSION_ADOBE_DEFLATE;
    }
    // Reached by a value cast to the enum that matches no case.
    throw std::invalid_argument("saveImg: unknown compression mode");
}

}  // namespace

void saveImg(IImage* image, const char* path, ICompressionMode mode)
{
    if (!image || !path) throw std::invalid_argument("saveImg: no image or no path");
    const IDataType type = image->getDataType();
    if (type != IDataType::UChar && type != IDataType::UShort)
        throw std::invalid_argument("saveImg: only 8- and 16-bit grey images are written");
    const uint16_t compression = tiffCompression(mode);
    const int width = image->getWidth();
    const int height = image->getHeight();
    const uint16_t bits = type == IDataType::UChar ? 8 : 16;

    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(path, "w"));
    if (!tiff) throw std::runtime_error(std::string("saveImg: cannot open ") + path);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height));
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(1));
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, compression);
    // Asked for after the width, sample size and compression are set, because libtiff derives the
    // default strip from them.
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff.get(), 0));

    const std::size_t rowBytes = static_cast<std::size_t>(width) * (bits / 8);
    std::vector<unsigned char> row(rowBytes);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = image->row<unsigned char>(y);
        // libtiff takes a writable buffer and may change it while encoding, so it gets a copy and
        // the image's own row stays intact.
        row.assign(src, src + rowBytes);
        if (TIFFWriteScanline(tiff.get(), row.data(), static_cast<uint32_t>(y), 0) < 0)
            throw std::runtime_error(std::string("saveImg: cannot write ") + path);
    }
    // Written explicitly because TIFFClose returns no status, so a failure there would go
    // unnoticed.
    if (!TIFFWriteDirectory(tiff.get()))
        throw std::runtime_error(std::string("saveImg: cannot write ") + path);
}
