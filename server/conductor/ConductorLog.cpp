#include "server/conductor/ConductorLog.h"

#include <log4cplus/logger.h>

log4cplus::Logger& conductorLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("Conductor");
    return logger;
}

ConductorError::ConductorError(int line, const char* file, const std::string& message)
    : Error(line, file, message, &conductorLogger(), 40000)
{
}

ConductorError::ConductorError(const ConductorError& other) = default;

ConductorError& ConductorError::operator=(const ConductorError& other) = default;

ConductorError::~ConductorError() = default;
