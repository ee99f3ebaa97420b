#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "System" of the system utilities library.
extern log4cplus::Logger g_systemLogger;

namespace sys {

class SystemError : public Error {
public:
    SystemError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                int level);
    SystemError(const SystemError& other);
    SystemError& operator=(const SystemError& other);
    ~SystemError() override;
};

class SystemFatalError : public FatalError {
public:
    SystemFatalError(int line, const char* file, const std::string& message,
                     log4cplus::Logger* logger, int level);
    SystemFatalError(const SystemFatalError& other);
    SystemFatalError& operator=(const SystemFatalError& other);
    ~SystemFatalError() override;
};

}  // namespace sys

// Raises a SystemError at the caller's line and file, on the "System" logger
// at error level.
#define SYS_THROW(message) \
    throw ::sys::SystemError(__LINE__, __FILE__, (message), &::g_systemLogger, 40000)
