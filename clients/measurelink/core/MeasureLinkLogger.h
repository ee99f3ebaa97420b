#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "MeasureLink" of the client core.
extern log4cplus::Logger g_measureLinkLogger;

// Raises Error at the caller's line and file, on "MeasureLink" at the error level.
#define MEASURELINK_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &g_measureLinkLogger, 40000)
