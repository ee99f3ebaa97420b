// Summary log of TemperatureHandlerR: one line per kept reading, loadable as
// semicolon-separated values, and the warm-up model's curve at that time.

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <cmath>

#include "detection/TemperatureCommon.h"
#include "detection/TemperatureHandlerR.h"

namespace {

// Namespace-scope handle, so the logger is looked up by name once and not for each record.
log4cplus::Logger handlerRDetailLogger =
    log4cplus::Logger::getInstance("Analyzer.Temperature.Local");

}  // namespace

// The parameter is never read; its type alone selects this overload, so code templated on the
// handler type reaches this logger by passing the handler itself.
log4cplus::Logger& thcommon::detailLogger(const TemperatureHandlerR&)
{
    return handlerRDetailLogger;
}

void TemperatureHandlerR::logTemperature(unsigned char camId)
{
    // With the temperature check disabled neither record is written. The level test that follows
    // skips the formatting work when nobody would receive it.
    if (!_bCheckEnabled) return;
    log4cplus::Logger summary = thcommon::summaryLogger();
    if (!summary.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;

    const Table<double>& slide = _camSlideData[camId];
    // The number of sliding means decides which columns hold real values: zeros stand in for
    // missing ones, so a row keeps its 15 columns from the first reading on.
    const std::size_t n = slide.size();
    const uint32_t time = n ? slide.back().first : 0;
    const double a = _dModelA[camId], b = _dModelB[camId];
    // Time of the newest raw reading, used in the last column only; the curve record below uses
    // the time of the last sliding mean.
    const double newest = _camRawData[camId].empty() ? 0.0 : _camRawData[camId].back().first;
    TEMPERATURE_LOG(summary, log4cplus::INFO_LOG_LEVEL,
                    static_cast<int>(camId)
                        << ";" << time << ";" << (n ? slide.back().second : 0.0) << ";"
                        << (n > 1 ? getDT(camId) : 0.0) << ";"
                        << (_camDtMin[camId].empty() ? 0.0 : thcommon::lastValue(_camDtMin[camId]))
                        << ";"
                        << (_camDtMax[camId].empty() ? 0.0 : thcommon::lastValue(_camDtMax[camId]))
                        << ";" << (n > 2 ? getD2TInst(camId) : 0.0) << ";" << a << ";" << b << ";"
                        << _nWarmingTime[camId] << ";" << static_cast<int>(_status[camId]) << ";"
                        << _nWarmingTime[2] << ";" << static_cast<int>(_status[2]) << ";"
                        << getDT(camId) << ";" << b / (1 + newest * 0.001) << ";");

    // The model's temperature and gradient at the last sliding mean.
    const double s = 1 + time * 0.001;
    // The curve is A + B ln(s) with gradient B / s, s being one plus the elapsed seconds. With A =
    // 20, B = 2 and time 9000 ms, s is 10, giving about 24.6 degrees and 0.2 degrees per second. A
    // model without two positive parameters yields a row of zeros.
    if (a > 0 && b > 0)
        TEMPERATURE_LOG(summary, log4cplus::INFO_LOG_LEVEL,
                        "T" << static_cast<int>(camId) << ";" << time << ";" << a + b * std::log(s)
                            << ";" << b / s << ";");
    else
        TEMPERATURE_LOG(
            summary, log4cplus::INFO_LOG_LEVEL,
            "T" << static_cast<int>(camId) << ";" << time << ";" << 0 << ";" << 0 << ";");
}
