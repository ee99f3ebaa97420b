#include "devices/wandmock/WandMockLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_wandMockLogger = log4cplus::Logger::getInstance("WandMock");
