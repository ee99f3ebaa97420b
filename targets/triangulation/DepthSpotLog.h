#pragma once

#include <log4cplus/logger.h>

#include <optional>
#include <sstream>
#include <string>

#include "platform/mishap/Error.h"
#include "support/tracer/ScopeTrace.h"

namespace ocip {

// Logger "DepthSpot" of the triangulation library.
extern log4cplus::Logger g_depthSpotLogger;

}  // namespace ocip

// Raises the base Error at the caller's line and file, on the "DepthSpot"
// logger at error level; message is anything a stream writes.
#define DEPTHSPOT_THROW(message)                                                                   \
    do {                                                                                           \
        std::ostringstream depthSpotMsg_;                                                          \
        depthSpotMsg_ << message;                                                                  \
        throw ::Error(__LINE__, __FILE__, depthSpotMsg_.str(), &::ocip::g_depthSpotLogger, 40000); \
    } while (0)

// Checks a condition and raises its text as the message when it fails.
#define DEPTHSPOT_CHECK(condition)                     \
    do {                                               \
        if (!(condition)) DEPTHSPOT_THROW(#condition); \
    } while (0)

// Scope trace at trace level on "DepthSpot"; the text is composed only when
// the logger is enabled for that level.
#define DEPTHSPOT_TRACE(text) SCOPE_TRACE(depthSpotTrace_, ::ocip::g_depthSpotLogger, text)
