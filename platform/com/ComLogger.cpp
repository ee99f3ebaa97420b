#include "platform/com/ComLogger.h"

#include <log4cplus/logger.h>

namespace com {

log4cplus::Logger& logger()
{
    static log4cplus::Logger instance = log4cplus::Logger::getInstance(LOG4CPLUS_TEXT("Com"));
    return instance;
}

}  // namespace com
