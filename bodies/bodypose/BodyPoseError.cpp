/*
 * Defines the logger shared by the trace and error macros, and the exception that BODYPOSE_THROW
 * raises from a C string.
 */
#include "bodies/bodypose/BodyPoseError.h"

log4cplus::Logger g_bodyPoseLogger = log4cplus::Logger::getInstance("BodyPose");

BodyPoseError::BodyPoseError(int line, const char* file, const char* message)
    : Error(line, file, std::string(message), nullptr, 40000)
{
}

BodyPoseError::BodyPoseError(const BodyPoseError& other) = default;

BodyPoseError::~BodyPoseError() = default;
