/*
 * Defines the library's one logger and the throwing function behind both check macros, which
 * passes that logger into each Error.
 */
#include "acquisition/shotkit/ShotKitLogger.h"

#include <log4cplus/logger.h>

#include "platform/mishap/Error.h"

log4cplus::Logger g_shotKitLogger = log4cplus::Logger::getInstance("ShotKit");

namespace shotkit_detail {

void raise(int line, const std::string& message, const char* source)
{
    throw Error(line, source, message, &g_shotKitLogger, 40000);
}

}  // namespace shotkit_detail
