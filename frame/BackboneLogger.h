#pragma once

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Conductor.Backbone" of the probe frame library.
extern log4cplus::Logger g_backboneLogger;

// Raises an Error of code 40000 named after the source unit `file` (a literal
// such as "TipDB"), logged on "Conductor.Backbone" at the error level.
#define BACKBONE_THROW(file, message) \
    throw ::Error(__LINE__, (file), (message), &::g_backboneLogger, 40000)
