/*
 * Fetches the shared log4cplus logger by name during static initialisation.
 */
#include "platform/camsim/CamSimLog.h"

#include <log4cplus/logger.h>

namespace camsim {

log4cplus::Logger g_camSimLogger = log4cplus::Logger::getInstance("CamSim");

}  // namespace camsim
