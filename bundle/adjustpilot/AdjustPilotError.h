#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace bctrl {

// Logger "AdjustPilot" of every controller.
extern log4cplus::Logger g_AdjustPilotLogger;
// Logger "AdjustPilot.AlignmentCtrl" of the alignment controller and its
// tables.
extern log4cplus::Logger g_AlignmentCtrlLogger;

class AdjustPilotError : public Error {
public:
    AdjustPilotError(int line, const char* file, const std::string& message,
                     log4cplus::Logger* logger, int level);
    AdjustPilotError(const AdjustPilotError& other);
    AdjustPilotError& operator=(const AdjustPilotError& other);
    ~AdjustPilotError() override;
};

// Part of the interface; the controllers never throw it.
class AdjustPilotFatalError : public FatalError {
public:
    AdjustPilotFatalError(int line, const char* file, const std::string& message,
                          log4cplus::Logger* logger, int level);
    AdjustPilotFatalError(const AdjustPilotFatalError& other);
    AdjustPilotFatalError& operator=(const AdjustPilotFatalError& other);
    ~AdjustPilotFatalError() override;
};

}  // namespace bctrl

// Raises a bctrl::AdjustPilotError at the caller's line and file, on the
// "AdjustPilot" logger at error level.
#define BCTRL_THROW(message)                                                                      \
    throw ::bctrl::AdjustPilotError(__LINE__, __FILE__, (message), &::bctrl::g_AdjustPilotLogger, \
                                    40000)
