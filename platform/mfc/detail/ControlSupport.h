#pragma once

// Internal to the standard controls of platform/mfc: what their window
// procedures share, and the procedures that registerControlClasses() registers.

#include <string>

#include "platform/mfc/detail/MfcQt.h"

namespace mfc {
namespace detail {

DWORD controlStyleOf(HWND hwnd);
// WM_COMMAND with `code` to the control's parent.
void notifyParent(HWND hwnd, WORD code);
// The parent's answer to a WM_CTLCOLOR* message; the window colour without one.
HBRUSH controlBrush(HWND hwnd, HDC dc, UINT message);
// Items' order in sorted lists and combo boxes.
int compareNoCase(const std::string& a, const std::string& b);

LRESULT editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT buttonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT listBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT scrollBarProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT comboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace detail
}  // namespace mfc
