#pragma once

#include <chrono>

namespace timekeep {

// Wall time: the calendar time of the system clock (UTC).
using WallTime = std::chrono::system_clock::time_point;

// The wall time of the process: the system's, or, while a FixedWallTime
// lives, the time it fixed moved on by how far the process clock has run
// since (so a manual clock moves it only through advance). Thread-safe.
WallTime wallNow();

// Fixes the wall time for the life of this object. Not nested.
class FixedWallTime {
public:
    explicit FixedWallTime(WallTime at);
    ~FixedWallTime();
    FixedWallTime(const FixedWallTime&) = delete;
    FixedWallTime& operator=(const FixedWallTime&) = delete;
};

}  // namespace timekeep
