#pragma once

// Shared by the localizer's sources: its scope trace and its loggers.

#include <log4cplus/logger.h>

#include "bodies/posefinder/PoseFinderError.h"
#include "support/tracer/ScopeTrace.h"

namespace rbL {
namespace detail {

inline bool traceOn()
{
    return g_poseFinderLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL);
}

// Per-target lines of the detection processing.
inline log4cplus::Logger& detectionStatusLogger()
{
    static log4cplus::Logger logger =
        log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Status");
    return logger;
}

}  // namespace detail
}  // namespace rbL

// Scope trace on "PoseFinder"; the text is built only when TRACE is on.
#define PF_TRACE(streamed) SCOPE_TRACE(pfTracer_, g_poseFinderLogger, "PoseFinder::" << streamed)
