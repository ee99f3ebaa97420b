/*
 * Defines the solvers' shared logger and two exception types that pass their line, file, message,
 * logger and level unchanged to Error or FatalError.
 */
#include "bundle/adjustsolve/OptimError.h"

#include <log4cplus/logger.h>

namespace opt {

// Built during static initialisation, whose order across translation units is unspecified, so
// OPT_THROW, which takes its address, belongs in code that runs later.
log4cplus::Logger g_AdjustSolveLogger = log4cplus::Logger::getInstance("AdjustSolve");

OptimError::OptimError(int line, const char* file, const std::string& message,
                       log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

OptimError::OptimError(const OptimError& other) = default;

OptimError& OptimError::operator=(const OptimError& other) = default;

OptimError::~OptimError() = default;

OptimFatalError::OptimFatalError(int line, const char* file, const std::string& message,
                                 log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

OptimFatalError::OptimFatalError(const OptimFatalError& other) = default;

OptimFatalError& OptimFatalError::operator=(const OptimFatalError& other) = default;

OptimFatalError::~OptimFatalError() = default;

}  // namespace opt
