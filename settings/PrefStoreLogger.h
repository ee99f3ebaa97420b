#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Conductor.PrefStore" of the settings model.
extern log4cplus::Logger g_prefStoreLogger;

// Throws Error at the caller's line and file, on the settings logger at error level.
#define PREFSTORE_THROW(message) \
    throw Error(__LINE__, __FILE__, (message), &g_prefStoreLogger, 40000)
