/*
 * Defines the "Math" logger and two exception types that hand line, file, message, logger and
 * level on to Error or FatalError.
 */
#include "library/processing/math/MathError.h"

#include <log4cplus/logger.h>

// MATH_THROW passes the address of this object, so it must be constructed before the first throw
// and outlive the use of that pointer.
log4cplus::Logger g_MathLogger = log4cplus::Logger::getInstance("Math");

MathError::MathError(int line, const char* file, const std::string& message,
                     log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

MathError::MathError(const MathError& other) = default;

MathError& MathError::operator=(const MathError& other) = default;

MathError::~MathError() = default;

MathFatalError::MathFatalError(int line, const char* file, const std::string& message,
                               log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

MathFatalError::MathFatalError(const MathFatalError& other) = default;

MathFatalError& MathFatalError::operator=(const MathFatalError& other) = default;

MathFatalError::~MathFatalError() = default;
