#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "EyeMock" of the simulated sensor.
extern log4cplus::Logger g_eyeMockLogger;

// Raises an Error on "EyeMock" at error level.
#define EYEMOCK_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_eyeMockLogger, 40000)
