#include "devices/eyetalvik/EyeTalvikLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_eyeTalvikLogger = log4cplus::Logger::getInstance("EyeTalvik");
