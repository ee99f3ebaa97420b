#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Oadi" of the packets, coders and doors.
extern log4cplus::Logger g_oadiLogger;

// Raises Error at the caller's line and file, on "Oadi" at the error level.
#define OADI_THROW(message) throw ::Error(__LINE__, __FILE__, (message), &g_oadiLogger, 40000)
