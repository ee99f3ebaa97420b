#pragma once

#include "platform/win/Window.h"

// What both transparent controls do with their window: the class registered
// once under the library's module, a hidden child window of zero size that
// points back at its control object, and the class given up again.
namespace controls {

// Looks the class up under the library's module and registers it when the
// system does not know it; raises an Error with the system's text otherwise.
void registerControlClass(const char* className, win::WNDPROC proc);
win::HWND createControlWindow(const char* className, win::HWND parent, void* control);
// Gives up the class (fails while a window of it exists) and destroys the window.
void destroyControlWindow(const char* className, win::HWND hwnd);

}  // namespace controls
