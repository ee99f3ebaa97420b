/*
 * Creates the shared logger on first use, so callers need no initialisation order.
 */
#include "platform/cmmdriver/CmmDriverLogger.h"

#include <log4cplus/logger.h>

namespace CMMDriverLib {

log4cplus::Logger& logger()
{
    static log4cplus::Logger l = log4cplus::Logger::getInstance("CmmDriver");
    return l;
}

}  // namespace CMMDriverLib
