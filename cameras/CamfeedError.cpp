#include "cameras/CamfeedError.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_CamfeedLogger = log4cplus::Logger::getInstance("Camfeed");
log4cplus::Logger g_CamfeedCfgLogger = log4cplus::Logger::getInstance("Camfeed.config");
log4cplus::Logger g_CamfeedStreamLogger = log4cplus::Logger::getInstance("Camfeed.stream");
log4cplus::Logger g_CamfeedLostStreamLogger = log4cplus::Logger::getInstance("Camfeed.lostStream");

CamfeedError::CamfeedError(int line, const char* file, const std::string& message,
                           log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

CamfeedError::CamfeedError(const CamfeedError& other) = default;

CamfeedError& CamfeedError::operator=(const CamfeedError& other) = default;

CamfeedError::~CamfeedError() = default;

CamfeedFatalError::CamfeedFatalError(int line, const char* file, const std::string& message,
                                     log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

CamfeedFatalError::CamfeedFatalError(const CamfeedFatalError& other) = default;

CamfeedFatalError& CamfeedFatalError::operator=(const CamfeedFatalError& other) = default;

CamfeedFatalError::~CamfeedFatalError() = default;
