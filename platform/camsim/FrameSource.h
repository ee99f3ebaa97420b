#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/timekeep/Clock.h"

namespace camsim {

// What a frame was exposed with, as a frame source needs it.
struct FrameContext {
    std::uint32_t serial = 0;
    timekeep::Duration exposureStart{0};  // process clock
    double shutterMs = 0.0;
    double gainDb = 0.0;
    bool strobeOn = false;  // a strobe output of the camera was on
    std::uint32_t frameCounter = 0;
    // Region read out, in sensor pixels; pixel (c, r) of the image is sensor
    // pixel (left + c, top + r).
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    std::uint32_t bytesPerPixel = 1;  // 1: 8-bit grey; 2: 16-bit grey, host byte order
    // When the frame reached the host's ring (process clock); set by the ring.
    timekeep::Duration deliveredAt{0};
};

// Renders the pixels of a frame. Called from any thread, possibly at once from
// several: implementations are immutable once in use.
class FrameSource {
public:
    virtual ~FrameSource();
    // Fills frame.height rows of frame.width pixels, rows `rowBytes` apart.
    virtual void render(const FrameContext& frame, std::uint8_t* pixels,
                        std::size_t rowBytes) const = 0;
};

// Every pixel at one grey level.
class FlatFrameSource : public FrameSource {
public:
    explicit FlatFrameSource(double level = 0.0);  // 0 black .. 1 full scale
    void render(const FrameContext& frame, std::uint8_t* pixels,
                std::size_t rowBytes) const override;

private:
    double _level;
};

// A grey level in [0, 1] (clamped) as an 8-bit or 16-bit pixel.
void storeGrey(double level, std::uint32_t bytesPerPixel, std::uint8_t* pixel);

}  // namespace camsim
