/*
 * Turns a calendar time into local date and time through localtime_r, which fills the caller's own
 * tm.
 */
#include "frame/LocalTime.h"

boost::posix_time::ptime localDateTime(std::time_t t)
{
    std::tm local{};
    ::localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0, so 124 and 0 give January 2024.
    return boost::posix_time::ptime(
        boost::gregorian::date(static_cast<unsigned short>(local.tm_year + 1900),
                               static_cast<unsigned short>(local.tm_mon + 1),
                               static_cast<unsigned short>(local.tm_mday)),
        boost::posix_time::time_duration(local.tm_hour, local.tm_min, local.tm_sec));
}
