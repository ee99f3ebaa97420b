#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// The module logger of the application core, "Conductor".
log4cplus::Logger& conductorLogger();

// Errors of the application core: code 40000 on "Conductor".
class ConductorError : public Error {
public:
    ConductorError(int line, const char* file, const std::string& message);
    ConductorError(const ConductorError& other);
    ConductorError& operator=(const ConductorError& other);
    ~ConductorError() override;
};

// The file named is the raising source's: each source defines
// CONDUCTOR_SOURCE before using it, after an #undef.
#define CONDUCTOR_THROW(message) throw ConductorError(__LINE__, CONDUCTOR_SOURCE, (message))
