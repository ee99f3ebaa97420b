#include "support/objstream/ObjStreamError.h"

#include <log4cplus/logger.h>

namespace ost {

log4cplus::Logger g_objStreamLogger = log4cplus::Logger::getInstance("objStream");

ObjStreamError::ObjStreamError(int line, const char* file, const std::string& message,
                               log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

ObjStreamError::ObjStreamError(const ObjStreamError& other) = default;

ObjStreamError& ObjStreamError::operator=(const ObjStreamError& other) = default;

ObjStreamError::~ObjStreamError() = default;

}  // namespace ost
