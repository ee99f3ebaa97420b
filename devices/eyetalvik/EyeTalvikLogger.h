#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "EyeTalvik" of the second-generation sensor.
extern log4cplus::Logger g_eyeTalvikLogger;

// Raises an Error on "EyeTalvik" at error level.
#define TALVIK_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_eyeTalvikLogger, 40000)
