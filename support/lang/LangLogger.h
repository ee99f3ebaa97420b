#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Lang" of the language texts.
extern log4cplus::Logger g_langLogger;

// Throws Error at the caller's line and file, on the "Lang" logger at error level.
#define LANG_THROW(message) throw Error(__LINE__, __FILE__, (message), &g_langLogger, 40000)
