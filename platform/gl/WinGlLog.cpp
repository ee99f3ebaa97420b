/*
 * Creates the logger during static initialisation, before main runs.
 */
#include "platform/gl/WinGlLog.h"

#include <log4cplus/logger.h>

namespace wingl {

log4cplus::Logger g_winGlLogger = log4cplus::Logger::getInstance("WinGl");

}  // namespace wingl
