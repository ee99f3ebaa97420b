/*
 * Hands out one shared logger, looked up on the first call.
 */
#include "platform/widgetry/WidgetryLog.h"

#include <log4cplus/logger.h>

namespace widgetry {

log4cplus::Logger& logger()
{
    static log4cplus::Logger l = log4cplus::Logger::getInstance("Widgetry");
    return l;
}

}  // namespace widgetry
