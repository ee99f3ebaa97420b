/*
 * Creates the scene library's shared logger and builds its exception on Error without logging.
 */
#include "ui/components/lumiscene/LumisceneError.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_lumisceneLogger = log4cplus::Logger::getInstance("Lumiscene");

LumisceneError::LumisceneError(int line, const char* file, const std::string& message)
    : Error(line, file, message, nullptr, 40000)
{
}
