#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "GearHub" of the device manager.
extern log4cplus::Logger g_gearHubLogger;

// Raises an Error on "GearHub" at error level.
#define GEARHUB_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_gearHubLogger, 40000)
