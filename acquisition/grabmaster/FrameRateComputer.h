#pragma once

#include <chrono>
#include <deque>

namespace grabMaster {

// Images per second over a moving window of the process's monotonic clock.
// Dates are whole milliseconds since the computer was made. Used on one thread.
class FrameRateComputer {
public:
    FrameRateComputer();

    // Window length, ms (> 0; 1500 after construction).
    void setAgeMin(double ms);
    double getAgeMin() const { return _fAgeMin; }
    // An image, or a tick of the control's timer that keeps the window moving.
    void countImage() { add(true); }
    void countTick() { add(false); }
    // False until the entries span the window.
    bool computeFrameRate(double& rate) const;

private:
    struct Entry {
        bool bImage;
        double date;  // ms
    };
    void add(bool image);
    double currentDate() const;

    std::deque<Entry> _entries;
    double _fAgeMin = 1500.0;
    std::chrono::nanoseconds _start;
};

}  // namespace grabMaster
