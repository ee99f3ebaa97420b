#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Admin" of the registry store, the window positions and the file tools.
extern log4cplus::Logger g_adminLogger;

// Throws Error at the caller's line and file, on the "Admin" logger at error level.
#define ADMIN_THROW(message) throw Error(__LINE__, __FILE__, (message), &g_adminLogger, 40000)
