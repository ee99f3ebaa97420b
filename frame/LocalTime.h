#pragma once

#include <boost/date_time/posix_time/ptime.hpp>
#include <ctime>

// The local date and time of a calendar time, whole seconds.
boost::posix_time::ptime localDateTime(std::time_t t);
