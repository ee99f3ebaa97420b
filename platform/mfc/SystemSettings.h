#pragma once

// System settings of the GUI layer that a test switches (on the GUI thread).
namespace mfc {

// Whether window contents show while dragging (SPI_GETDRAGFULLWINDOWS), on
// by default; a change is announced to every top-level window with
// WM_SETTINGCHANGE (wParam SPI_SETDRAGFULLWINDOWS, 0x0025).
void setDragFullWindows(bool on);

}  // namespace mfc
