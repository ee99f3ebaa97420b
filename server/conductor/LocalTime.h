#pragma once

#include <string>

#include <boost/date_time/posix_time/ptime.hpp>

namespace log4cplus {
class Logger;
}

namespace conductor {

// The wall time of the process (timekeep::wallNow) as local time, whole
// seconds.
boost::posix_time::ptime localNow();

// "20100208T143005"; "not-a-date-time" for the special value.
std::string isoBasic(const boost::posix_time::ptime& time);

// Logs message at INFO on logger, stamped with timekeep::wallNow(), when the
// logger is enabled for it.
void logInfoAtWallTime(const log4cplus::Logger& logger, const std::string& message,
                       const char* file);

}  // namespace conductor
