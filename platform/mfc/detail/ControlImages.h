#pragma once

// Internal to the standard controls of platform/mfc: the image of a static
// control with SS_BITMAP (STM_SETIMAGE, STM_GETIMAGE) and of a button with
// BS_BITMAP (BM_SETIMAGE, BM_GETIMAGE).

#include "platform/mfc/detail/MfcQt.h"

namespace mfc {
namespace detail {

// Handles the image messages of a control (true: handled, `result` set);
// WM_NCDESTROY drops the control's image (and deletes one it loaded itself)
// and answers false, so the control still handles it.
bool controlImageMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
// A static control with SS_BITMAP at its creation: loads the bitmap its text
// names ("#163" for the id 163, else the name) from the modules holding it,
// and sizes the control to it, as the template's static does.
void loadStaticBitmap(HWND hwnd, const char* text);
// The control's image, or null.
HBITMAP controlImage(HWND hwnd);
// Draws the control's image centred in `area` (clipped to it); false when
// it has none.
bool drawControlImage(HWND hwnd, HDC dc, const RECT& area);

}  // namespace detail
}  // namespace mfc
