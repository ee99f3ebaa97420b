/*
 * Creates the library's logger during static initialization and raises its errors, each an Error
 * carrying that logger and level 40000.
 */
#include "acquisition/grabmaster/GrabMasterLogger.h"

#include <log4cplus/logger.h>

#include "platform/mishap/Error.h"

log4cplus::Logger g_grabMasterLogger = log4cplus::Logger::getInstance("GrabMaster");

namespace grabmaster_detail {

void raise(int line, const char* source, const std::string& message)
{
    throw Error(line, source, message, &g_grabMasterLogger, 40000);
}

}  // namespace grabmaster_detail
