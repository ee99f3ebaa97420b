#pragma once

#include <chrono>

// Stopwatch on the process clock (timekeep::Clock, real or manual). `lap`
// gives the time since the previous lap (or since `start` or construction for
// the first one), in milliseconds. `elapsed` gives the time since `start` (or
// construction), in milliseconds; after `stop` it stays at the time between
// `start` and `stop` until the next `start`.
class WinChrono {
public:
    WinChrono();

    void start();
    void stop();
    double lap();
    double elapsed() const;

private:
    std::chrono::nanoseconds _last;     // clock time of the previous lap
    std::chrono::nanoseconds _started;  // clock time of the last start
    std::chrono::nanoseconds _stopped{0};
    bool _bRunning = true;
};
