/*
 * Defines the library's two loggers and the special members of its two exception types, which only
 * forward line, file, message, logger and level to their platform base classes.
 */
#include "vision/sightkit/SightKitError.h"

#include <log4cplus/logger.h>

namespace vis {

// SIGHTKIT_THROW puts the address of this object in the exceptions it raises, so it has to outlive
// them.
log4cplus::Logger g_sightKitLogger = log4cplus::Logger::getInstance("SightKit");
// In log4cplus a dotted name makes a child logger, which inherits level and appenders from
// "SightKit" unless given its own.
log4cplus::Logger g_pairing3D2DLogger = log4cplus::Logger::getInstance("SightKit.Pairing3D2D");

SightKitError::SightKitError(int line, const char* file, const std::string& message,
                             log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

SightKitError::SightKitError(const SightKitError& other) = default;

SightKitError& SightKitError::operator=(const SightKitError& other) = default;

SightKitError::~SightKitError() = default;

SightKitFatalError::SightKitFatalError(int line, const char* file, const std::string& message,
                                       log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

SightKitFatalError::SightKitFatalError(const SightKitFatalError& other) = default;

SightKitFatalError& SightKitFatalError::operator=(const SightKitFatalError& other) = default;

SightKitFatalError::~SightKitFatalError() = default;

}  // namespace vis
