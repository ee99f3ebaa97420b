/*
 * Defines the library's logger and two exception types, one derived from Error and one from
 * FatalError. The constructors only forward line, file, message, logger and level to the base and
 * add no state, so the derived types serve to let a handler tell these errors from others by type.
 */
#include "targets/detection/SpotKitError.h"

#include <log4cplus/logger.h>

namespace tgt {

log4cplus::Logger g_spotKitLogger = log4cplus::Logger::getInstance("SpotKit");

SpotKitError::SpotKitError(int line, const char* file, const std::string& message,
                           log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

SpotKitError::SpotKitError(const SpotKitError& other) = default;

SpotKitError& SpotKitError::operator=(const SpotKitError& other) = default;

SpotKitError::~SpotKitError() = default;

SpotKitFatalError::SpotKitFatalError(int line, const char* file, const std::string& message,
                                     log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

SpotKitFatalError::SpotKitFatalError(const SpotKitFatalError& other) = default;

SpotKitFatalError& SpotKitFatalError::operator=(const SpotKitFatalError& other) = default;

SpotKitFatalError::~SpotKitFatalError() = default;

}  // namespace tgt
