/*
 * Fetches the named logger once and hands out the same object afterwards.
 */
#include "clients/scriptbridge/ScriptBridgeLogger.h"

#include <log4cplus/logger.h>

namespace scriptbridge {

log4cplus::Logger& logger()
{
    static log4cplus::Logger l = log4cplus::Logger::getInstance("ScriptBridge");
    return l;
}

}  // namespace scriptbridge
