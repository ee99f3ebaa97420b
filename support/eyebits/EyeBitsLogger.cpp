/*
 * Defines the logger that CamGUID::from_string() attaches to its errors.
 */
#include "support/eyebits/EyeBitsLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_eyeBitsLogger = log4cplus::Logger::getInstance("EyeBits");
