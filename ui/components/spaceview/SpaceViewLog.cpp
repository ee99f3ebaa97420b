/*
 * Hands out the "SpaceView" logger, fetched on the first call and kept.
 */
#include "ui/components/spaceview/SpaceViewLog.h"

#include <log4cplus/logger.h>

namespace v3ddx {
log4cplus::Logger& spaceViewLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("SpaceView");
    return logger;
}
}  // namespace v3ddx
