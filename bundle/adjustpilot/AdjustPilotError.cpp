/*
 * Defines the two loggers the controllers share and the exception types that forward line, file,
 * message, logger and level unchanged to their platform bases.
 */
#include "bundle/adjustpilot/AdjustPilotError.h"

#include <log4cplus/logger.h>

namespace bctrl {

// BCTRL_THROW passes the address of this object to each error it raises, so it must outlive them.
log4cplus::Logger g_AdjustPilotLogger = log4cplus::Logger::getInstance("AdjustPilot");
// The dot in the name makes this logger a child of "AdjustPilot", from which log4cplus lets it
// inherit level and appenders.
log4cplus::Logger g_AlignmentCtrlLogger =
    log4cplus::Logger::getInstance("AdjustPilot.AlignmentCtrl");

AdjustPilotError::AdjustPilotError(int line, const char* file, const std::string& message,
                                   log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

AdjustPilotError::AdjustPilotError(const AdjustPilotError& other) = default;

AdjustPilotError& AdjustPilotError::operator=(const AdjustPilotError& other) = default;

AdjustPilotError::~AdjustPilotError() = default;

AdjustPilotFatalError::AdjustPilotFatalError(int line, const char* file, const std::string& message,
                                             log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

AdjustPilotFatalError::AdjustPilotFatalError(const AdjustPilotFatalError& other) = default;

AdjustPilotFatalError& AdjustPilotFatalError::operator=(const AdjustPilotFatalError& other) =
    default;

AdjustPilotFatalError::~AdjustPilotFatalError() = default;

}  // namespace bctrl
