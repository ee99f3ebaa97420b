#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "WandMk1" of the first-generation probe library.
extern log4cplus::Logger g_wandMk1Logger;

// Raises an Error on "WandMk1" at error level.
#define WANDMK1_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::g_wandMk1Logger, 40000)
