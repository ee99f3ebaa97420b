#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "WandDummy" of the simulators' dialogs.
extern log4cplus::Logger g_wandDummyLogger;

// Raises an Error on "WandDummy" at error level.
#define WANDDUMMY_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_wandDummyLogger, 40000)
