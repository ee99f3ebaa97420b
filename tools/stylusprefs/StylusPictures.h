#pragma once

// The pictures of the connect and probe-status buttons, drawn in code and
// registered as the program's named bitmaps: "IDC_BUTTON_CONNECTU" (the link
// red: not connected), "...D" (pressed), "...X" (the radio link green),
// "IDC_FULLCONNECTX" (the probe on its cable, green), "PROBESTATU" (the
// probe green: available), "PROBESTATD" (red, pressed) and "PROBESTATX"
// (grey).
#include <cstdint>
#include <vector>

namespace stylusprefs {

// 32 bits a pixel (0x00RRGGBB), rows top down. `name` is one of the names
// above; any other gives an empty picture.
std::vector<std::uint32_t> buttonPicture(const char* name, int width, int height);

// Registers the seven pictures once, at these sizes (later calls keep the
// first sizes).
void registerButtonPictures(int connectWidth, int connectHeight, int statusWidth, int statusHeight);

// The dialog's icon: resource 128, the probe on the button face, 32 by 32.
constexpr unsigned kIconId = 128;
constexpr int kIconSize = 32;
std::vector<std::uint32_t> iconPicture();
// Registers the icon once under the program's module.
void registerIcon();

}  // namespace stylusprefs
