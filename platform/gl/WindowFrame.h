#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/WinTypes.h"

// The rendered frames of windows, written by SwapBuffers (platform/gl/Wgl.h)
// and by the Direct3D-like device's Present (platform/d3d/D3d9.h): what a
// window shows of its 3D drawing.
namespace wingl {

// Pixels of a frame: rows top-down, 4 bytes per pixel in the order red,
// green, blue, alpha, no padding. The size is that of the framebuffer when it
// was copied (a window's client size, a device's back buffer). Alpha is as
// drawn; a window shows the colour only (as QImage::Format_RGBX8888).
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    // The pixel at column x, row y (from the top) as 0xAABBGGRR.
    std::uint32_t pixel(int x, int y) const;
};

// The last frame stored for the window; null when none was stored or the
// window is gone. A frame is never changed once stored, so holders may keep
// it while later frames arrive; any thread may ask.
std::shared_ptr<const Frame> windowFrame(win::HWND hwnd);

}  // namespace wingl
