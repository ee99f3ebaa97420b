/*
 * Defines the piecewise image library's logger and throws the Error, tied to it, that a failed
 * TILESTORE_CHECK raises.
 */
#include "acquisition/tilestore/TileStoreLogger.h"

#include <log4cplus/logger.h>

#include "platform/mishap/Error.h"

log4cplus::Logger g_tileStoreLogger = log4cplus::Logger::getInstance("TileStore");

namespace tilestore_detail {

void raise(int line, const std::string& message)
{
    throw Error(line, "RoiData", message, &g_tileStoreLogger, 40000);
}

}  // namespace tilestore_detail
