/*
 * Routes the viewer's errors and trace output through one logger.
 */
#include "ui/components/picturescope/PictureScopeLogger.h"

#include <log4cplus/logger.h>

#include "platform/mishap/Error.h"

namespace imgv {

log4cplus::Logger& pictureScopeLogger()
{
    static log4cplus::Logger logger = log4cplus::Logger::getInstance("PictureScope");
    return logger;
}

void throwPictureScopeError(int line, const char* file, const std::string& message)
{
    throw Error(line, file, message, &pictureScopeLogger(), 40000);
}

bool traceEnabled()
{
    return pictureScopeLogger().isEnabledFor(log4cplus::TRACE_LOG_LEVEL);
}

void traceEvent(const std::string& text)
{
    // forcedLog skips the level test that traceEnabled() has just made. The location logged is
    // this one, not the caller's.
    if (traceEnabled())
        pictureScopeLogger().forcedLog(log4cplus::TRACE_LOG_LEVEL, text, __FILE__, __LINE__);
}

}  // namespace imgv
