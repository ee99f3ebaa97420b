#include "devices/eyemk1/EyeMk1Logger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_eyeMk1Logger = log4cplus::Logger::getInstance("EyeMk1");
