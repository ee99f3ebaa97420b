/*
 * Creates the logger on first use and returns that same instance afterwards.
 */
#include "platform/mfc/MfcLogger.h"

#include <log4cplus/logger.h>

namespace mfc {

log4cplus::Logger& logger()
{
    static log4cplus::Logger instance = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Mfc"));
    return instance;
}

}  // namespace mfc
