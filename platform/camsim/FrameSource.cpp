/*
 * Turns a grey level into pixel bytes and fills whole images with them. FlatFrameSource::render
 * encodes its level once through storeGrey, then repeats those bytes along each row.
 */
#include "platform/camsim/FrameSource.h"

#include <cmath>
#include <cstring>

namespace camsim {

FrameSource::~FrameSource() = default;

void storeGrey(double level, std::uint32_t bytesPerPixel, std::uint8_t* pixel)
{
    const double g = level < 0.0 ? 0.0 : (level > 1.0 ? 1.0 : level);
    if (bytesPerPixel == 1) {
        *pixel = static_cast<std::uint8_t>(std::lround(g * 255.0));
    } else {
        // lround takes halves away from zero: 0.5 gives 32767.5, stored as 32768. The byte copy
        // needs no aligned pixel.
        const auto v = static_cast<std::uint16_t>(std::lround(g * 65535.0));
        std::memcpy(pixel, &v, sizeof v);
    }
}

FlatFrameSource::FlatFrameSource(double level) : _level(level) {}

void FlatFrameSource::render(const FrameContext& frame, std::uint8_t* pixels,
                             std::size_t rowBytes) const
{
    std::uint8_t value[2];
    storeGrey(_level, frame.bytesPerPixel, value);
    for (std::uint32_t r = 0; r < frame.height; ++r) {
        // Bytes between the row's last pixel and rowBytes are left as they were.
        std::uint8_t* row = pixels + r * rowBytes;
        if (frame.bytesPerPixel == 1) {
            std::memset(row, value[0], frame.width);
        } else {
            for (std::uint32_t c = 0; c < frame.width; ++c) std::memcpy(row + 2 * c, value, 2);
        }
    }
}

}  // namespace camsim
