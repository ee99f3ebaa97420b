#pragma once

#include <string>

#include "platform/win/WinTypes.h"

namespace log4cplus {
class Logger;
}

// The logger "Uitools".
extern log4cplus::Logger g_uiToolsLogger;

// What the library sets up when it is loaded.
namespace uitools {

// The library's module ("Tools.dll"): every plain window class of the
// library is registered, and every such window created, in it.
win::HINSTANCE moduleInstance();

// The registered messages of the subclassing protocol.
win::UINT unsubclassMessage();
win::UINT reflectedMessage();
win::UINT queryReflectorMessage();
// The check message of the scroll edit.
win::UINT checkTextMessage();

// Whether the system is of the NT family (decided at load).
bool ntFamily();

// The system's text for the last error (at most 260 characters).
std::string lastErrorText();

// Registers a plain window class of the library unless it is already; false
// when registering failed.
bool registerWindowClass(const char* className,
                         win::LRESULT (*proc)(win::HWND, win::UINT, win::WPARAM, win::LPARAM),
                         win::UINT style, win::HBRUSH background);
// A visible child window of such a class whose user data is `object`;
// null when it could not be made.
win::HWND createChildWindow(const char* className, const char* text, win::HWND parent, int x, int y,
                            int width, int height, void* object);

}  // namespace uitools
