/*
 * Creates the logger that the device code sends its warnings to.
 */
#include "platform/d3d/D3d9Log.h"

#include <log4cplus/logger.h>

namespace d3d {

log4cplus::Logger g_d3d9Logger = log4cplus::Logger::getInstance("D3d9");

}  // namespace d3d
