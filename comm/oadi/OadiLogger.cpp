/*
 * Defines the shared logger that OADI_THROW and the trace lines use.
 */
#include "comm/oadi/OadiLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_oadiLogger = log4cplus::Logger::getInstance("Oadi");
