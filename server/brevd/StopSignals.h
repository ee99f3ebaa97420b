#pragma once

#include "platform/win/WinTypes.h"

// SIGTERM and SIGINT stop the server as a client's shutdown request does: the
// main window gets the stop command, which takes the ordered path (the
// controller ends measuring, clears the devices and the loop ends); the
// process then exits with 0. A second signal during that stop ends the
// process at once, as the signal does by default.
namespace brevd {

// The main window's command of a stop signal.
constexpr win::UINT kStopSignalCommand = 11;

// First thing in main, before any thread starts: the two signals are blocked
// in every thread of the process, and a thread of its own waits for them.
void stopOnSignals();
// The window that the stop command goes to, once it exists (null: none
// yet); a signal that came before is posted now.
void setStopSignalWindow(win::HWND window);
// Whether a stop signal came.
bool stopSignalled();

}  // namespace brevd
