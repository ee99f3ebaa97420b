/*
 * Hands out the plug-in's one shared logger, looked up on first use.
 */
#include "clients/tolvanetrovix/TvpLogger.h"

#include <log4cplus/logger.h>

namespace tvp {

log4cplus::Logger& logger()
{
    static log4cplus::Logger instance = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("TVP"));
    return instance;
}

}  // namespace tvp
