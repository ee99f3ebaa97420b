#pragma once

#include "platform/mishap/Error.h"
#include "platform/win/Window.h"

namespace log4cplus {
class Logger;
}

// Logger "MockPanel" of the simulated probe window and the drop windows.
extern log4cplus::Logger g_mockPanelLogger;

// Raises an Error on "MockPanel" at error level.
#define MOCKPANEL_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_mockPanelLogger, 40000)

namespace mockpanel {

// The library's module ("MockPanel.dll"), where its window classes live.
win::HINSTANCE moduleInstance();

// Registers the class on the module unless it is there already; an Error
// with the system's text when the lookup or the registration fails.
void registerClass(const char* className, win::WNDPROC proc);

}  // namespace mockpanel
