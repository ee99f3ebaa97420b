#pragma once

#include "platform/mfc/Afx.h"

// Frames, status bars, progress controls and run-time classes, kept apart
// from Afx.h.
namespace win {

// A palette-relative colour (high byte 2), drawn as its RGB.
constexpr COLORREF PALETTERGB(int r, int g, int b) { return 0x02000000u | RGB(r, g, b); }

}  // namespace win
