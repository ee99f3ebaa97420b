#include "cameras/IIDCFormats.h"

#include <iterator>

namespace {

struct Range {
    unsigned long first, last;
    bool has(unsigned long v) const { return v >= first && v <= last; }
};

// Rows of the fixed formats with the frame-rate indices that each operation
// accepts (they differ in format 0).
struct FixedFormat {
    unsigned long format, mode;
    IEEECameraResolution resolution;
    IEEECameraPixelFormat pixelFormat;
    Range ratesFromIdx, ratesValid, ratesToIdx;
};

const FixedFormat kFixed[] = {
    {0, 0, res_160x120, pf_yuv444, {2, 4}, {2, 4}, {2, 4}},
    {0, 1, res_320x240, pf_yuv422, {0, 4}, {1, 4}, {0, 4}},
    {0, 2, res_640x480, pf_yuv411, {1, 4}, {1, 4}, {0, 4}},
    {0, 3, res_640x480, pf_yuv422, {1, 4}, {1, 4}, {0, 4}},
    {0, 4, res_640x480, pf_rgb24, {1, 4}, {1, 4}, {1, 4}},
    {0, 5, res_640x480, pf_yMono, {0, 5}, {1, 5}, {0, 5}},
    {1, 0, res_800x600, pf_yuv422, {1, 4}, {1, 4}, {1, 4}},
    {1, 1, res_800x600, pf_rgb24, {2, 3}, {2, 3}, {2, 3}},
    {1, 2, res_800x600, pf_yMono, {2, 5}, {2, 5}, {2, 5}},
    {1, 3, res_1024x768, pf_yuv422, {0, 3}, {0, 3}, {0, 3}},
    {1, 4, res_1024x768, pf_rgb24, {0, 2}, {0, 2}, {0, 2}},
    {1, 5, res_1024x768, pf_yMono, {0, 4}, {0, 4}, {0, 4}},
    {2, 0, res_1280x960, pf_yuv422, {0, 2}, {0, 2}, {0, 2}},
    {2, 1, res_1280x960, pf_rgb24, {0, 2}, {0, 2}, {0, 2}},
    {2, 2, res_1280x960, pf_yMono, {0, 3}, {0, 3}, {0, 3}},
    {2, 3, res_1600x1200, pf_yuv422, {0, 2}, {0, 2}, {0, 2}},
    {2, 4, res_1600x1200, pf_rgb24, {0, 1}, {0, 1}, {0, 1}},
    {2, 5, res_1600x1200, pf_yMono, {0, 3}, {0, 3}, {0, 3}},
};

const FixedFormat* byIdx(unsigned long format, unsigned long mode)
{
    for (const FixedFormat& f : kFixed)
        if (f.format == format && f.mode == mode) return &f;
    return nullptr;
}

const FixedFormat* byMode(IEEECameraResolution resolution, IEEECameraPixelFormat pixelFormat)
{
    for (const FixedFormat& f : kFixed)
        if (f.resolution == resolution && f.pixelFormat == pixelFormat) return &f;
    return nullptr;
}

const char* const kResolutionTexts[] = {"160x120",  "320x240",  "640x480",  "800x600",
                                        "1024x768", "1280x960", "1600x1200"};
const int kResolutionSizes[][2] = {{160, 120},  {320, 240},  {640, 480},  {800, 600},
                                   {1024, 768}, {1280, 960}, {1600, 1200}};
const char* const kPixelFormatTexts[] = {"Y mono", "YUV 411",    "YUV 422",    "YUV 444",
                                         "RGB 24", "RGB 16 555", "RGB 16 565", "RGB 32"};
const char* const kFrameRateTexts[] = {"1.875", "3.75", "7.5", "15", "30", "60", "120"};

// Text of value v of a table whose first entry is value 0; -1 is "none".
template <std::size_t N>
bool textOf(int v, const char* const (&texts)[N], std::string& text)
{
    if (v == -1) {
        text = "none";
        return true;
    }
    if (v < 0 || static_cast<std::size_t>(v) >= N) return false;
    text = texts[v];
    return true;
}

struct ColorCode {
    unsigned long code;
    IEEECameraPixelFormat pixelFormat;
};
const ColorCode kColorCodes[] = {
    {0, pf_yMono}, {1, pf_yuv411}, {2, pf_yuv422}, {3, pf_yuv444}, {5, pf_yMono16}};

}  // namespace

bool getModeFromIdx(unsigned long format, unsigned long mode, IEEECameraResolution& resolution,
                    IEEECameraPixelFormat& pixelFormat)
{
    const FixedFormat* f = byIdx(format, mode);
    if (!f) return false;
    resolution = f->resolution;
    pixelFormat = f->pixelFormat;
    return true;
}

bool getIdxFromMode(IEEECameraResolution resolution, IEEECameraPixelFormat pixelFormat,
                    unsigned long& format, unsigned long& mode)
{
    const FixedFormat* f = byMode(resolution, pixelFormat);
    if (!f) return false;
    format = f->format;
    mode = f->mode;
    return true;
}

bool getFpsFromIdx(unsigned long format, unsigned long mode, unsigned long rate,
                   IEEECameraResolution& resolution, IEEECameraPixelFormat& pixelFormat,
                   IEEECameraFPS& fps)
{
    const FixedFormat* f = byIdx(format, mode);
    if (!f || !f->ratesFromIdx.has(rate)) return false;
    resolution = f->resolution;
    pixelFormat = f->pixelFormat;
    fps = static_cast<IEEECameraFPS>(rate);
    return true;
}

bool getIdxFromFps(IEEECameraResolution resolution, IEEECameraPixelFormat pixelFormat,
                   IEEECameraFPS fps, unsigned long& format, unsigned long& mode,
                   unsigned long& rate)
{
    const FixedFormat* f = byMode(resolution, pixelFormat);
    if (!f || fps < 0 || !f->ratesToIdx.has(static_cast<unsigned long>(fps))) return false;
    format = f->format;
    mode = f->mode;
    rate = static_cast<unsigned long>(fps);
    return true;
}

bool isVideoFormatValid(unsigned long format)
{
    return format <= 2 || format == 7;
}

bool isVideoModeValid(unsigned long format, unsigned long mode)
{
    return (format <= 2 && mode <= 5) || (format == 7 && mode == 0);
}

bool isVideoCfgValid(unsigned long format, unsigned long mode, unsigned long rate)
{
    const FixedFormat* f = byIdx(format, mode);
    return f && f->ratesValid.has(rate);
}

bool getImgSz(IEEECameraResolution resolution, int& width, int& height)
{
    if (resolution < 0 || resolution >= static_cast<int>(std::size(kResolutionSizes))) return false;
    width = kResolutionSizes[resolution][0];
    height = kResolutionSizes[resolution][1];
    return true;
}

bool getNbBytesPerFrame(IEEECameraResolution resolution, IEEECameraPixelFormat pixelFormat,
                        unsigned long& bytes)
{
    int width = 0, height = 0;
    if (!byMode(resolution, pixelFormat) || !getImgSz(resolution, width, height)) return false;
    // Bytes per pixel in halves.
    unsigned long halves;
    switch (pixelFormat) {
        case pf_yMono:
            halves = 2;
            break;
        case pf_yuv411:
            halves = 3;
            break;
        case pf_yuv422:
            halves = 4;
            break;
        case pf_yuv444:
        case pf_rgb24:
            halves = 6;
            break;
        default:
            return false;
    }
    bytes = static_cast<unsigned long>(width) * static_cast<unsigned long>(height) * halves / 2;
    return true;
}

bool getStringFromResolution(IEEECameraResolution resolution, std::string& text)
{
    return textOf(resolution, kResolutionTexts, text);
}

bool getStringFromPixelFormat(IEEECameraPixelFormat pixelFormat, std::string& text)
{
    return textOf(pixelFormat, kPixelFormatTexts, text);
}

bool getStringFromFrameRate(IEEECameraFPS fps, std::string& text)
{
    return textOf(fps, kFrameRateTexts, text);
}

bool isColorCodeValid(unsigned long code)
{
    for (const ColorCode& c : kColorCodes)
        if (c.code == code) return true;
    return false;
}

bool getColorCodeFromIdx(unsigned long code, IEEECameraPixelFormat& pixelFormat)
{
    for (const ColorCode& c : kColorCodes)
        if (c.code == code) {
            pixelFormat = c.pixelFormat;
            return true;
        }
    return false;
}

bool getIdxFromColorCode(IEEECameraPixelFormat pixelFormat, unsigned long& code)
{
    for (const ColorCode& c : kColorCodes)
        if (c.pixelFormat == pixelFormat) {
            code = c.code;
            return true;
        }
    return false;
}
