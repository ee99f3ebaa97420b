#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace opt {

// Logger "AdjustSolve" of the bundle solvers.
extern log4cplus::Logger g_AdjustSolveLogger;

class OptimError : public Error {
public:
    OptimError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
               int level);
    OptimError(const OptimError& other);
    OptimError& operator=(const OptimError& other);
    ~OptimError() override;
};

// Part of the interface; the solvers never throw it.
class OptimFatalError : public FatalError {
public:
    OptimFatalError(int line, const char* file, const std::string& message,
                    log4cplus::Logger* logger, int level);
    OptimFatalError(const OptimFatalError& other);
    OptimFatalError& operator=(const OptimFatalError& other);
    ~OptimFatalError() override;
};

}  // namespace opt

// Raises an opt::OptimError at the caller's line and file, on the
// "AdjustSolve" logger at error level.
#define OPT_THROW(message) \
    throw ::opt::OptimError(__LINE__, __FILE__, (message), &::opt::g_AdjustSolveLogger, 40000)
