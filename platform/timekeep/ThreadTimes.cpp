/*
 * Asks getrusage for the calling thread alone and converts seconds plus microseconds to
 * milliseconds; if the call fails, the zeros and the false flag stand.
 */
#include "platform/timekeep/ThreadTimes.h"

#include <sys/resource.h>

namespace {

double toMs(const timeval& t)
{
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
}

}  // namespace

ThreadTimes getThreadTimes()
{
    ThreadTimes times;
    rusage usage{};
    if (::getrusage(RUSAGE_THREAD, &usage) == 0) {
        times.kernelMs = toMs(usage.ru_stime);
        times.userMs = toMs(usage.ru_utime);
        times.valid = true;
    }
    return times;
}
