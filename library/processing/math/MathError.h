#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Math" of the numeric library.
extern log4cplus::Logger g_MathLogger;

class MathError : public Error {
public:
    MathError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
              int level);
    MathError(const MathError& other);
    MathError& operator=(const MathError& other);
    ~MathError() override;
};

class MathFatalError : public FatalError {
public:
    MathFatalError(int line, const char* file, const std::string& message,
                   log4cplus::Logger* logger, int level);
    MathFatalError(const MathFatalError& other);
    MathFatalError& operator=(const MathFatalError& other);
    ~MathFatalError() override;
};

// Raises a MathError at the caller's line and file, on the "Math" logger at
// error level.
#define MATH_THROW(message) throw MathError(__LINE__, __FILE__, (message), &g_MathLogger, 40000)
