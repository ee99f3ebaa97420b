#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace vis {

// Logger "SightKit" of the vision library.
extern log4cplus::Logger g_sightKitLogger;
// Logger "SightKit.Pairing3D2D": timings of the 3D-2D assignment.
extern log4cplus::Logger g_pairing3D2DLogger;

class SightKitError : public Error {
public:
    SightKitError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                  int level);
    SightKitError(const SightKitError& other);
    SightKitError& operator=(const SightKitError& other);
    ~SightKitError() override;
};

class SightKitFatalError : public FatalError {
public:
    SightKitFatalError(int line, const char* file, const std::string& message,
                       log4cplus::Logger* logger, int level);
    SightKitFatalError(const SightKitFatalError& other);
    SightKitFatalError& operator=(const SightKitFatalError& other);
    ~SightKitFatalError() override;
};

}  // namespace vis

// Raises a vis::SightKitError at the caller's line and file, on the
// "SightKit" logger at error level.
#define SIGHTKIT_THROW(message) \
    throw ::vis::SightKitError(__LINE__, __FILE__, (message), &::vis::g_sightKitLogger, 40000)
