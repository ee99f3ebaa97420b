/*
 * Defines the logger shared by the coders' traces and errors.
 */
#include "comm/doortalk/DoorTalkLogger.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_doorTalkLogger = log4cplus::Logger::getInstance("DoorTalk");
