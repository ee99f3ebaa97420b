/*
 * Defines the logger used by LANG_THROW and the missing-file warnings.
 */
#include "support/lang/LangLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_langLogger = log4cplus::Logger::getInstance("Lang");
