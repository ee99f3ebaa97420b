#include "acquisition/grabmaster/GrabMasterLogger.h"

#include <log4cplus/logger.h>

#include "platform/mishap/Error.h"

log4cplus::Logger g_grabMasterLogger = log4cplus::Logger::getInstance("GrabMaster");

namespace grabmaster_detail {

void raise(int line, const char* source, const std::string& message)
{
    throw Error(line, source, message, &g_grabMasterLogger, 40000);
}

std::string messageOf(const std::exception& error)
{
    // Error's text ends: error : "<message>"
    const std::string text = error.what();
    const std::string mark = "error : \"";
    const auto begin = text.find(mark);
    const auto end = text.rfind('"');
    if (begin == std::string::npos || end == std::string::npos || end < begin + mark.size())
        return text;
    return text.substr(begin + mark.size(), end - begin - mark.size());
}

}  // namespace grabmaster_detail
