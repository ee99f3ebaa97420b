#pragma once

// The logging of the simulation default's programs: warnings and worse on
// standard error (the libraries they call log through log4cplus).

#include <log4cplus/consoleappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <memory>

#include "platform/mishap/Utf8Text.h"

namespace simdefault {

inline void logWarningsToStandardError()
{
    log4cplus::SharedAppenderPtr console(new log4cplus::ConsoleAppender(true));
    console->setLayout(mishap::utf8Layout("%p [%c] %m%n"));
    console->setThreshold(log4cplus::WARN_LOG_LEVEL);
    log4cplus::Logger::getRoot().addAppender(console);
}

}  // namespace simdefault
