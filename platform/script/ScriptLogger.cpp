#include "platform/script/ScriptLogger.h"

#include <log4cplus/logger.h>

namespace script {

log4cplus::Logger& logger()
{
    static log4cplus::Logger l = log4cplus::Logger::getInstance("Script");
    return l;
}

}  // namespace script
