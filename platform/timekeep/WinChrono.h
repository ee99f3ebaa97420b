#pragma once

#include <chrono>

// Stopwatch on the monotonic clock. `lap` gives the time since the previous
// lap (or since `start` for the first one), in milliseconds.
class WinChrono {
public:
    WinChrono();

    void start();
    double lap();

private:
    std::chrono::steady_clock::time_point _last;
};
