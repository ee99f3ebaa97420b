#pragma once

// The logging of a benchmark program: log4cplus initialised for the
// program's lifetime, the root logger at WARN (the deployed level) into a
// null appender, so nothing is written while it measures.

#include <log4cplus/initializer.h>
#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

namespace testsupport {

class QuietLogs {
public:
    QuietLogs()
    {
        log4cplus::Logger::getRoot().setLogLevel(log4cplus::WARN_LOG_LEVEL);
        log4cplus::Logger::getRoot().addAppender(
            log4cplus::SharedAppenderPtr(new log4cplus::NullAppender));
    }

private:
    log4cplus::Initializer _initializer;
};

}  // namespace testsupport
