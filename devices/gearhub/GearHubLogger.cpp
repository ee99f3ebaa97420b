/*
 * Defines the one logger shared by the hub's handlers and GEARHUB_THROW.
 */
#include "devices/gearhub/GearHubLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_gearHubLogger = log4cplus::Logger::getInstance("GearHub");
