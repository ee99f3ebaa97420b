/*
 * Decides whether two camera images belong together by comparing the distance of their dates with
 * a maximum interval, the limit included. The hardware variant allows for the wrap of the camera
 * clock and can first take each shutter time off its date; the software variant compares plain
 * dates. Both trace their inputs and verdict when the logger is at trace level.
 */
#include "acquisition/grabmaster/ImagesSyncCriterion.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cmath>
#include <iomanip>
#include <sstream>

#include "acquisition/grabmaster/GrabMasterLogger.h"
#include "cameras/ImageSample.h"

namespace grabMaster {

namespace {
// Period of the cameras' hardware dates.
constexpr double kHWDatePeriodMs = 128000.0;
// "µ" in the Latin-1 code page of the logs.
constexpr const char* kMicro = "\xB5";
}  // namespace

bool ImagesSyncCriterionByHWDate::areImagesSynchronous(const ImageSample& s0,
                                                       const ImageSample& s1) const
{
    double date0 = 0.0, date1 = 0.0;
    // An image without a hardware date matches nothing; there is no fallback to the software date.
    if (!s0.getHWDate(date0) || !s1.getHWDate(date1)) return false;
    unsigned long shutter0 = 0, shutter1 = 0;
    double diff = date0 - date1;
    if (_bShutterSubtracted) {
        if (!s0.getShutter(shutter0) || !s1.getShutter(shutter1)) return false;
        // The factor 0.001 turns the shutter's microseconds into the milliseconds of the dates.
        diff = (date0 - shutter0 * 0.001) - (date1 - shutter1 * 0.001);
    }
    const double max = _fMaxDateInterval;
    // The last two tests catch a pair that straddles the wrap, one for each sign of the
    // difference. Dates 127999.9 and 0.1 differ by 127999.8, and 128000 - 127999.8 = 0.2 is within
    // the default 0.4.
    const bool synchronous = std::fabs(diff) <= max || kHWDatePeriodMs - diff <= max ||
                             kHWDatePeriodMs + diff <= max;
    // Tested first so that no text is formatted for each candidate pair while tracing is off.
    if (g_grabMasterLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL)) {
        std::ostringstream line;
        line << std::fixed << std::setprecision(3)
             << "ImagesSyncCriterionByHWDate::areImagesSynchronous(hwDate0=" << date0;
        if (_bShutterSubtracted)
            line << " ms, hwDate1=" << date1 << " ms, shutter0=" << double(shutter0) << " "
                 << kMicro << "s, shutter1=" << double(shutter1) << " " << kMicro << "s)";
        else
            line << ", hwDate1=" << date1 << ")";
        line << ": returns " << (synchronous ? "true" : "false") << "\r\n";
        g_grabMasterLogger.log(log4cplus::TRACE_LOG_LEVEL, line.str());
    }
    return synchronous;
}

bool ImagesSyncCriterionBySWDate::areImagesSynchronous(const ImageSample& s0,
                                                       const ImageSample& s1) const
{
    const double date0 = s0.getSWDate();
    const double date1 = s1.getSWDate();
    const bool synchronous = std::fabs(date0 - date1) <= _fMaxDateInterval;
    if (g_grabMasterLogger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL)) {
        std::ostringstream line;
        line << "ImagesSyncCriterionBySWDate::areImagesSynchronous(swDate0=" << date0
             << ", swDate1=" << date1 << "): returns " << (synchronous ? "true" : "false")
             << "\r\n";
        g_grabMasterLogger.log(log4cplus::TRACE_LOG_LEVEL, line.str());
    }
    return synchronous;
}

}  // namespace grabMaster
