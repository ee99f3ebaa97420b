#include "devices/probe/ProbeLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_probeLogger = log4cplus::Logger::getInstance("Probe");
