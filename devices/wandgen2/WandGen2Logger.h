#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "WandGen2" of the wireless probe library; "WandGen2.Stats" takes the
// statistics report of the radio link.
extern log4cplus::Logger g_wandGen2Logger;
extern log4cplus::Logger g_wandGen2StatsLogger;

// Raises an Error on "WandGen2" at error level.
#define WANDGEN2_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_wandGen2Logger, 40000)
