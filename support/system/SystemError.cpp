#include "support/system/SystemError.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_systemLogger = log4cplus::Logger::getInstance("System");

namespace sys {

SystemError::SystemError(int line, const char* file, const std::string& message,
                         log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

SystemError::SystemError(const SystemError& other) = default;

SystemError& SystemError::operator=(const SystemError& other) = default;

SystemError::~SystemError() = default;

SystemFatalError::SystemFatalError(int line, const char* file, const std::string& message,
                                   log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

SystemFatalError::SystemFatalError(const SystemFatalError& other) = default;

SystemFatalError& SystemFatalError::operator=(const SystemFatalError& other) = default;

SystemFatalError::~SystemFatalError() = default;

}  // namespace sys
