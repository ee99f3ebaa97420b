#include "settings/PrefStoreLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_prefStoreLogger = log4cplus::Logger::getInstance("Conductor.PrefStore");
