/*
 * Creates the logger that BACKBONE_THROW hands to each Error.
 */
#include "frame/BackboneLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_backboneLogger = log4cplus::Logger::getInstance("Conductor.Backbone");
