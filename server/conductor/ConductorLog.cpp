/*
 * Binds the application core's errors to its logger: the constructor hands the Error base a
 * pointer to the process-wide logger object together with the fixed code 40000.
 */
#include "server/conductor/ConductorLog.h"

#include <log4cplus/logger.h>

#include "server/conductor/ConductorNames.h"

log4cplus::Logger& conductorLogger()
{
    return g_conductorLogger;
}

ConductorError::ConductorError(int line, const char* file, const std::string& message)
    : Error(line, file, message, &conductorLogger(), 40000)
{
}

ConductorError::ConductorError(const ConductorError& other) = default;

ConductorError& ConductorError::operator=(const ConductorError& other) = default;

ConductorError::~ConductorError() = default;
