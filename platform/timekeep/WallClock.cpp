/*
 * Pairs a fixed wall time with the process clock's reading at that moment; wallNow adds what the
 * clock has run since, under one mutex.
 */
#include "platform/timekeep/WallClock.h"

#include <mutex>

#include "platform/timekeep/Clock.h"

namespace timekeep {

namespace {

struct Fixed {
    std::mutex m;
    bool on = false;
    WallTime at;
    Duration clockAt{0};
};

Fixed& fixed()
{
    static Fixed f;
    return f;
}

}  // namespace

WallTime wallNow()
{
    Fixed& f = fixed();
    std::lock_guard<std::mutex> lock(f.m);
    if (!f.on) return std::chrono::system_clock::now();
    // Fixed at 12:00:00 with the clock at 5 s, a call at 8 s gives 12:00:03.
    return f.at +
           std::chrono::duration_cast<WallTime::duration>(Clock::instance().now() - f.clockAt);
}

FixedWallTime::FixedWallTime(WallTime at)
{
    const Duration clockNow = Clock::instance().now();
    Fixed& f = fixed();
    std::lock_guard<std::mutex> lock(f.m);
    f.on = true;
    f.at = at;
    f.clockAt = clockNow;
}

FixedWallTime::~FixedWallTime()
{
    Fixed& f = fixed();
    std::lock_guard<std::mutex> lock(f.m);
    f.on = false;
}

}  // namespace timekeep
