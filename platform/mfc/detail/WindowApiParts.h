#pragma once

// Internal to the GUI layer's user calls (WindowApi.cpp, WindowGeometry.cpp,
// WindowPainting.cpp, CursorsAndKeys.cpp, SystemMetrics.cpp): what they share.

#include "platform/mfc/detail/MfcQt.h"

namespace mfc {
namespace detail {

inline DWORD apiStyleOf(HWND hwnd)
{
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

// Fails with the Win32 error for a handle that is no GUI window (lock held).
inline GuiWindow* windowOrFail(HWND hwnd)
{
    GuiWindow* w = guiWindow(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// Window origin in screen coordinates (lock held).
inline QPoint screenOf(const GuiWindow& w)
{
    if (!w.child) return w.rect.topLeft();
    const GuiWindow* parent = guiWindow(w.parent);
    if (!parent) return w.rect.topLeft();
    return screenOf(*parent) + parent->client.topLeft() + w.rect.topLeft();
}

// Client origin in screen coordinates (lock held).
inline QPoint clientScreenOf(const GuiWindow& w)
{
    return screenOf(w) + w.client.topLeft();
}

inline InputState& focusState()
{
    return input();
}

// Applies a new window rectangle (`r` in parent client coordinates) with the
// messages of SetWindowPos (WindowGeometry.cpp).
BOOL applyPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// A top-level window about to show with its caption (or part of it) off the
// work area is moved onto it, as far as it fits (left and top edges first).
void keepCaptionOnWorkArea(HWND hwnd);

}  // namespace detail
}  // namespace mfc

namespace win {

// The shared parts by the names the window calls' files use.
using mfc::detail::guiMutex;
using mfc::detail::toQRect;
using mfc::detail::toRect;
using mfc::detail::guiWindow;
using mfc::detail::GuiWindow;
using mfc::detail::placeWidget;
using mfc::detail::apiStyleOf;
using mfc::detail::windowOrFail;
using mfc::detail::screenOf;
using mfc::detail::clientScreenOf;
using mfc::detail::focusState;
using Lock = std::lock_guard<std::recursive_mutex>;

}  // namespace win
