/*
 * Defines the logger shared by the calibration code, the names of two report loggers, and an
 * exception that passes its arguments unchanged to Error, so a handler for Error catches it too.
 */
#include "scalebar/RodGaugeError.h"

#include <log4cplus/logger.h>

namespace sbc {

log4cplus::Logger g_rodGaugeLogger = log4cplus::Logger::getInstance("RodGauge");

const char* const kDataLogName = "RodGauge.RodGaugeServer.2DData";
const char* const kCalibStatusName = "RodGauge.RodGaugeServer.CalibStatus";

RodGaugeError::RodGaugeError(int line, const char* sourceFile, const std::string& message,
                             log4cplus::Logger* logger, int level)
    : Error(line, sourceFile, message, logger, level)
{
}

RodGaugeError::RodGaugeError(const RodGaugeError& other) = default;

RodGaugeError& RodGaugeError::operator=(const RodGaugeError& other) = default;

RodGaugeError::~RodGaugeError() = default;

}  // namespace sbc
