#include "devices/wandgen2/WandGen2Logger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_wandGen2Logger = log4cplus::Logger::getInstance("WandGen2");
log4cplus::Logger g_wandGen2StatsLogger = log4cplus::Logger::getInstance("WandGen2.Stats");
