#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace tgt {

// Logger "SpotKit" of the target library.
extern log4cplus::Logger g_spotKitLogger;

class SpotKitError : public Error {
public:
    SpotKitError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                 int level);
    SpotKitError(const SpotKitError& other);
    SpotKitError& operator=(const SpotKitError& other);
    ~SpotKitError() override;
};

class SpotKitFatalError : public FatalError {
public:
    SpotKitFatalError(int line, const char* file, const std::string& message,
                      log4cplus::Logger* logger, int level);
    SpotKitFatalError(const SpotKitFatalError& other);
    SpotKitFatalError& operator=(const SpotKitFatalError& other);
    ~SpotKitFatalError() override;
};

}  // namespace tgt

// Raises a tgt::SpotKitError at the caller's line and file, on the "SpotKit"
// logger at error level.
#define SPOTKIT_THROW(message) \
    throw ::tgt::SpotKitError(__LINE__, __FILE__, (message), &::tgt::g_spotKitLogger, 40000)
// The same with the base Error of the error library.
#define SPOTKIT_THROW_BASE(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::tgt::g_spotKitLogger, 40000)
