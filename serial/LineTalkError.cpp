/*
 * Defines the serial link's logger and its two exception types, which pass their arguments
 * unchanged to Error and FatalError. A LineTalkError can therefore be caught as Error, as the base
 * and probe servers do.
 */
#include "serial/LineTalkError.h"

#include <log4cplus/logger.h>

// LINETALK_THROW passes this object's address, so it must outlive the exceptions that carry it.
log4cplus::Logger g_lineTalkLogger = log4cplus::Logger::getInstance("LineTalk");

LineTalkError::LineTalkError(int line, const char* file, const std::string& message,
                             log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

LineTalkError::LineTalkError(const LineTalkError& other) = default;

LineTalkError& LineTalkError::operator=(const LineTalkError& other) = default;

LineTalkError::~LineTalkError() = default;

LineTalkFatalError::LineTalkFatalError(int line, const char* file, const std::string& message,
                                       log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

LineTalkFatalError::LineTalkFatalError(const LineTalkFatalError& other) = default;

LineTalkFatalError& LineTalkFatalError::operator=(const LineTalkFatalError& other) = default;

LineTalkFatalError::~LineTalkFatalError() = default;
