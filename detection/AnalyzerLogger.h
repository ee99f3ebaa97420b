#pragma once

#include <string>

#include "platform/mishap/Error.h"
#include "support/tracer/ScopeTrace.h"

namespace log4cplus {
class Logger;
}

// Logger "Analyzer" of the detection library.
extern log4cplus::Logger g_analyzerLogger;

// The library throws Error itself, logged on "Analyzer" at the error level.
#define ANALYZER_THROW(message) \
    throw ::Error(__LINE__, __FILE__, (message), &g_analyzerLogger, 40000)

// Scope trace on "Analyzer"; the text is built only when TRACE is on.
#define ANALYZER_TRACE(streamed) SCOPE_TRACE(analyzerTracer_, g_analyzerLogger, streamed)
