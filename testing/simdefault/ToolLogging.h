#pragma once

// The logging of the simulation default's programs: warnings and worse on
// standard error (the libraries they call log through log4cplus).

#include <log4cplus/consoleappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <memory>

namespace simdefault {

inline void logWarningsToStandardError()
{
    log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true));
    console->setLayout(std::unique_ptr<log4cplus::Layout>(new log4cplus::PatternLayout("%p [%c] %m%n")));
    console->setThreshold(log4cplus::WARN_LOG_LEVEL);
    log4cplus::Logger::getRoot().addAppender(console);
}

}  // namespace simdefault
