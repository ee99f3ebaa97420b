/*
 * Defines the logger and the exception's members out of line; the constructor passes its arguments
 * unchanged to Error, so what this class adds is a distinct type to catch.
 */
#include "bodies/posefinder/PoseFinderError.h"

#include <log4cplus/logger.h>

namespace rbL {

log4cplus::Logger g_poseFinderLogger = log4cplus::Logger::getInstance("PoseFinder");

PoseFinderError::PoseFinderError(int line, const char* file, const std::string& message,
                                 log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}
PoseFinderError::PoseFinderError(const PoseFinderError& other) = default;
PoseFinderError& PoseFinderError::operator=(const PoseFinderError& other) = default;
PoseFinderError::~PoseFinderError() = default;

}  // namespace rbL
