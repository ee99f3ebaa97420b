#pragma once

#include <cstdint>

#include "platform/timekeep/Clock.h"

namespace ows {

// Lets a repeated log line through at most once per period of the process
// clock and counts the ones held back meanwhile. One thread at a time.
class LogLimit {
public:
    explicit LogLimit(timekeep::Duration period = std::chrono::seconds(1)) : _period(period) {}

    // True when the line may be written now; `leftOut` is then the number of
    // lines held back since the last one written.
    bool pass(std::uint64_t& leftOut)
    {
        const timekeep::Duration now = timekeep::Clock::instance().now();
        if (_written && now - _last < _period) {
            ++_held;
            return false;
        }
        _written = true;
        _last = now;
        leftOut = _held;
        _held = 0;
        return true;
    }

private:
    timekeep::Duration _period;
    timekeep::Duration _last{};
    bool _written = false;
    std::uint64_t _held = 0;
};

}  // namespace ows
