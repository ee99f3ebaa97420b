/*
 * Defines the temperature tools' exception types, which pass their arguments on to Error and
 * FatalError, and the logger whose address THERMOKIT_THROW hands over.
 */
#include "correction/temperature/ThermoKitError.h"

#include <log4cplus/logger.h>

namespace ttool {

// Built during static initialisation, so THERMOKIT_THROW must not run from another source file's
// static initialiser, where this logger may not exist yet.
log4cplus::Logger g_thermoKitLogger = log4cplus::Logger::getInstance("thermoKit");

ThermoKitError::ThermoKitError(int line, const char* file, const std::string& message,
                               log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

ThermoKitError::ThermoKitError(const ThermoKitError& other) = default;

ThermoKitError& ThermoKitError::operator=(const ThermoKitError& other) = default;

ThermoKitError::~ThermoKitError() = default;

ThermoKitFatalError::ThermoKitFatalError(int line, const char* file, const std::string& message,
                                         log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

ThermoKitFatalError::ThermoKitFatalError(const ThermoKitFatalError& other) = default;

ThermoKitFatalError& ThermoKitFatalError::operator=(const ThermoKitFatalError& other) = default;

ThermoKitFatalError::~ThermoKitFatalError() = default;

}  // namespace ttool
