#pragma once

// Internal to the GUI layer's own files (Gui.cpp, NonClient.cpp,
// DefWindowProc.cpp, QtInput.cpp): what they share of one another.

#include <QEvent>
#include <QPoint>

#include "platform/mfc/detail/MfcQt.h"

namespace mfc {
namespace detail {

constexpr int kScrollSize = 17;
constexpr int kCaption = 23;
constexpr int kSizingFrame = 8;
constexpr int kFixedFrame = 3;
constexpr int kBorder = 1;
constexpr int kEdge = 2;

DWORD guiStyleOf(HWND hwnd);
DWORD exStyleOf(HWND hwnd);
// A caption bar (WS_CAPTION) in the style.
bool hasCaption(DWORD style);
// Screen position of a window's top-left corner (lock held).
QPoint screenOrigin(const GuiWindow& w);
// The root (top-level) window of a window (lock held).
HWND rootOf(HWND hwnd);
bool isDescendant(HWND ancestor, HWND hwnd);
// The size and origin messages a change of the client area calls for.
void sendSizeAndMove(HWND hwnd);

// The default window procedure (DefWindowProc.cpp).
LRESULT defaultWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Clicks in the window's own scroll bars scroll by line or page (NonClient.cpp).
void scrollBarClick(HWND hwnd, LRESULT hit, POINT screen);
// One step of a drag on a sizing border (DefWindowProc.cpp).
void sizeStep(HWND hwnd, LRESULT edge, RECT r, POINT minTrack, POINT maxTrack, QPoint delta);
// Synthesised input (keybd_event; QtInput.cpp).
void syntheticKey(BYTE vk, BYTE scan, DWORD flags);

}  // namespace detail
}  // namespace mfc
