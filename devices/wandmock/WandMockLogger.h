#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "WandMock" of the simulated probe.
extern log4cplus::Logger g_wandMockLogger;

// Raises an Error on "WandMock" at error level.
#define WANDMOCK_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_wandMockLogger, 40000)
