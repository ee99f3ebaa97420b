#pragma once

#include <chrono>

// Stopwatch on the process clock (timekeep::Clock, real or manual). `lap`
// gives the time since the previous lap (or since `start` or construction for
// the first one), in milliseconds.
class WinChrono {
public:
    WinChrono();

    void start();
    double lap();

private:
    std::chrono::nanoseconds _last;  // clock time of the previous lap
};
