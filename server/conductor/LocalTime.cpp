/*
 * Turns the process's wall clock into local date-times and into the time stamps of log lines, so
 * that both follow timekeep::wallNow() instead of the logging library's own clock.
 */
#include "server/conductor/LocalTime.h"

#include <chrono>

#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <boost/date_time/posix_time/posix_time.hpp>

#include "frame/LocalTime.h"
#include "platform/timekeep/WallClock.h"

namespace conductor {

boost::posix_time::ptime localNow()
{
    return localDateTime(std::chrono::system_clock::to_time_t(timekeep::wallNow()));
}

std::string isoBasic(const boost::posix_time::ptime& time)
{
    return boost::posix_time::to_iso_string(time);
}

void logInfoAtWallTime(const log4cplus::Logger& logger, const std::string& message,
                       const char* file)
{
    // forcedLog below skips the level test, so it is made here.
    if (!logger.isEnabledFor(log4cplus::INFO_LOG_LEVEL)) return;
    const log4cplus::helpers::Time at =
        std::chrono::time_point_cast<log4cplus::helpers::Time::duration>(timekeep::wallNow());
    // The event is built by hand because this constructor takes the time stamp; the logging macros
    // would stamp it themselves.
    const log4cplus::spi::InternalLoggingEvent event(
        logger.getName(), log4cplus::INFO_LOG_LEVEL, "", log4cplus::MappedDiagnosticContextMap(),
        message, "", "", at, file, 0, "");
    logger.forcedLog(event);
}

}  // namespace conductor
