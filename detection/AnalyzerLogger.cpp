/*
 * Fetches the shared detection logger by name during static initialisation.
 */
#include "detection/AnalyzerLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_analyzerLogger = log4cplus::Logger::getInstance("Analyzer");
