/*
 * Defines the single logger object that ADMIN_THROW hands to Error.
 */
#include "support/admin/AdminLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_adminLogger = log4cplus::Logger::getInstance("Admin");
