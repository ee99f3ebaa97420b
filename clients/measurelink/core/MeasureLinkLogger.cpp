#include "clients/measurelink/core/MeasureLinkLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_measureLinkLogger = log4cplus::Logger::getInstance("MeasureLink");
