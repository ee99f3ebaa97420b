/*
 * Creates the single logger behind this library's trace and error macros.
 */
#include "targets/triangulation/DepthSpotLog.h"

namespace ocip {

log4cplus::Logger g_depthSpotLogger = log4cplus::Logger::getInstance("DepthSpot");

}  // namespace ocip
