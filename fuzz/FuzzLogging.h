#pragma once

#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

namespace fuzzlog {

// Errors log when they are built: give them a sink that keeps nothing.
inline bool discardLogging()
{
    log4cplus::Logger::getRoot().addAppender(
        log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    return true;
}

}  // namespace fuzzlog
