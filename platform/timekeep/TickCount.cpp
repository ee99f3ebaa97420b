/*
 * Cuts the process clock's nanoseconds down to whole milliseconds: 1999999 ns reads as 1.
 */
#include "platform/timekeep/TickCount.h"

#include "platform/timekeep/Clock.h"

std::uint64_t getTickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        timekeep::Clock::instance().now());
    return static_cast<std::uint64_t>(ms.count());
}
