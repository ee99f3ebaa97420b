/*
 * Fetches the log4cplus logger on the first call and keeps it for later ones.
 */
#include "server/brevd/BrevdLogger.h"

#include <log4cplus/logger.h>

namespace brevd {

log4cplus::Logger& brevdLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("Brevon");
    return logger;
}

}  // namespace brevd
