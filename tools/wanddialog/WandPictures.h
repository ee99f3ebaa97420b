#pragma once

#include <cstdint>
#include <vector>

// The pictures of the dialog's button, drawn in code: a radio dongle linked to
// the probe by radio waves, or the probe on its cable. 32 bits a pixel
// (0x00RRGGBB), rows top down.
namespace wanddialog {

enum class PictureLink { Radio, Cable };
// 'U' up (the link red), 'D' down (pressed: the link green, the picture one
// pixel lower right), 'F' focused (up with a dotted frame), 'X' disabled (grey).
std::vector<std::uint32_t> wandPicture(PictureLink link, char state, int width, int height);

// The size of the pictures: the place of the button in its dialog.
constexpr int kPictureWidth = 172, kPictureHeight = 77;

}  // namespace wanddialog
