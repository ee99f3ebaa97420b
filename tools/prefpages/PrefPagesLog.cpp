/*
 * Creates the settings pages' logger at load and binds their exception, built on Error, to it.
 */
#include "tools/prefpages/PrefPagesLog.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_PrefPagesLogger = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("OmbrelSP.PrefPages"));

PrefPagesError::PrefPagesError(int line, const char* file, const std::string& message)
    : Error(line, file, message, &g_PrefPagesLogger, 40000)
{
}
