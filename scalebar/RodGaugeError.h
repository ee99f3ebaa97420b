#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace sbc {

// Logger "RodGauge" of the scale-bar calibration, obtained when the library is
// loaded.
extern log4cplus::Logger g_rodGaugeLogger;

// Names of the server's data log and calibration status report, looked up
// each time they are written.
extern const char* const kDataLogName;      // "RodGauge.RodGaugeServer.2DData"
extern const char* const kCalibStatusName;  // "RodGauge.RodGaugeServer.CalibStatus"

class RodGaugeError : public Error {
public:
    RodGaugeError(int line, const char* sourceFile, const std::string& message,
                  log4cplus::Logger* logger, int level);
    RodGaugeError(const RodGaugeError& other);
    RodGaugeError& operator=(const RodGaugeError& other);
    ~RodGaugeError() override;
};

}  // namespace sbc

// Raises an sbc::RodGaugeError at the caller's line and file, on the
// "RodGauge" logger at error level.
#define RODGAUGE_THROW(message) \
    throw ::sbc::RodGaugeError(__LINE__, __FILE__, (message), &::sbc::g_rodGaugeLogger, 40000)

// The plain Error, for the refusals that use it, with the same values.
#define RODGAUGE_THROW_ERROR(message) \
    throw ::Error(__LINE__, __FILE__, (message), &::sbc::g_rodGaugeLogger, 40000)
