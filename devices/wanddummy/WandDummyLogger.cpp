#include "devices/wanddummy/WandDummyLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_wandDummyLogger = log4cplus::Logger::getInstance("WandDummy");
