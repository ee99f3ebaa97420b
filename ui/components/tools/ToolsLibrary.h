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

}  // namespace uitools
