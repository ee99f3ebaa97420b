#pragma once

#include <log4cplus/logger.h>

#include <optional>
#include <sstream>
#include <string>

#include "platform/mishap/Error.h"
#include "support/tracer/ScopeTrace.h"

// Logger "BodyPose" of the pose processing library.
extern log4cplus::Logger g_bodyPoseLogger;

// Error of the positionning passes, the identifiers and the pose computers:
// no logger, level 40000.
class BodyPoseError : public Error {
public:
    BodyPoseError(int line, const char* file, const char* message);
    BodyPoseError(const BodyPoseError& other);
    ~BodyPoseError() override;
};

// Raises BodyPoseError at the caller's line and file.
#define BODYPOSE_THROW(message) throw ::BodyPoseError(__LINE__, __FILE__, (message))

// Raises the base Error on the "BodyPose" logger at error level (solutions,
// targets, modifiers); message is anything a stream writes.
#define BODYPOSE_ERROR(message)                                                            \
    do {                                                                                   \
        std::ostringstream bodyPoseMsg_;                                                   \
        bodyPoseMsg_ << message;                                                           \
        throw ::Error(__LINE__, __FILE__, bodyPoseMsg_.str(), &::g_bodyPoseLogger, 40000); \
    } while (0)

// Scope trace at trace level on "BodyPose"; the text is composed only when
// the logger is enabled for that level, otherwise nothing is traced.
#define BODYPOSE_TRACE(text) SCOPE_TRACE(bodyPoseTrace_, ::g_bodyPoseLogger, text)
