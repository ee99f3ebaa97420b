#pragma once

#include <log4cplus/logger.h>

#include <optional>
#include <sstream>

#include "support/tracer/Tracer.h"

// A scope trace at trace level whose text is composed only when the logger
// traces; otherwise no tracer is made and nothing is written. `streamed` is
// what goes to an output stream: SCOPE_TRACE(t_, logger, "f(x=" << x << ")").
#define SCOPE_TRACE(name, logger, streamed)                                 \
    std::optional<Tracer> name;                                             \
    if ((logger).isEnabledFor(log4cplus::TRACE_LOG_LEVEL)) {                \
        std::ostringstream name##Text_;                                     \
        name##Text_ << streamed;                                            \
        name.emplace(name##Text_.str(), (logger), log4cplus::TRACE_LOG_LEVEL); \
    }
