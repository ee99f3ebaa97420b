#include "clients/measurelink/core/MeasureLinkLogger.h"

#include <log4cplus/logger.h>

// Made before the load constructor of a client library, which logs.
log4cplus::Logger g_measureLinkLogger __attribute__((init_priority(101))) =
    log4cplus::Logger::getInstance("MeasureLink");
