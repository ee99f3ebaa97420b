#include "devices/wandmk1/WandMk1Logger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_wandMk1Logger = log4cplus::Logger::getInstance("WandMk1");
