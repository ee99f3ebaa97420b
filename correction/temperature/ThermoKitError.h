#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace ttool {

// Logger "thermoKit" of the temperature tools.
extern log4cplus::Logger g_thermoKitLogger;

class ThermoKitError : public Error {
public:
    ThermoKitError(int line, const char* file, const std::string& message,
                   log4cplus::Logger* logger, int level);
    ThermoKitError(const ThermoKitError& other);
    ThermoKitError& operator=(const ThermoKitError& other);
    ~ThermoKitError() override;
};

// Part of the interface; the temperature tools never throw it.
class ThermoKitFatalError : public FatalError {
public:
    ThermoKitFatalError(int line, const char* file, const std::string& message,
                        log4cplus::Logger* logger, int level);
    ThermoKitFatalError(const ThermoKitFatalError& other);
    ThermoKitFatalError& operator=(const ThermoKitFatalError& other);
    ~ThermoKitFatalError() override;
};

}  // namespace ttool

// Raises a ttool::ThermoKitError at the caller's line and file, on the
// "thermoKit" logger at error level.
#define THERMOKIT_THROW(message) \
    throw ::ttool::ThermoKitError(__LINE__, __FILE__, (message), &::ttool::g_thermoKitLogger, 40000)
