/*
 * Counts images in a queue of dated entries and divides by the time between the oldest and the
 * newest. Timer ticks enter the queue as well, so the window moves on and the rate falls when no
 * image comes.
 */
#include "acquisition/grabmaster/FrameRateComputer.h"

#include "acquisition/grabmaster/GrabMasterLogger.h"
#include "platform/timekeep/Clock.h"

namespace grabMaster {

namespace {
#undef GRABMASTER_SOURCE
#define GRABMASTER_SOURCE "FrameRateComputer"
}

FrameRateComputer::FrameRateComputer() : _start(timekeep::Clock::instance().now()) {}

double FrameRateComputer::currentDate() const
{
    const auto elapsed = timekeep::Clock::instance().now() - _start;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    return static_cast<double>(us / 1000);
}

void FrameRateComputer::add(bool image)
{
    const double now = currentDate();
    if (!_entries.empty() && now < _entries.back().date) _entries.clear();  // the clock went back
    while (_entries.size() > 1 && now - _entries[1].date > _fAgeMin) _entries.pop_front();
    // The trim above leaves one entry at or beyond the window's age, so the span can reach
    // _fAgeMin: with 1500 ms and ticks at 0, 1000, 2000 and 3000, the entry of 1000 stays in
    // front.
    _entries.push_back({image, now});
}

bool FrameRateComputer::computeFrameRate(double& rate) const
{
    if (_entries.size() < 2) return false;
    const double span = _entries.back().date - _entries.front().date;
    if (span < _fAgeMin) return false;
    int images = 0;
    for (const Entry& e : _entries) images += e.bImage ? 1 : 0;
    rate = images * 1000.0 / span;
    return true;
}

void FrameRateComputer::setAgeMin(double ms)
{
    GRABMASTER_CHECK(ms > 0.0, "fAgeMin > .0");
    _fAgeMin = ms;
    while (_entries.size() > 2 && _entries.back().date - _entries[1].date > _fAgeMin)
        _entries.pop_front();
}

}  // namespace grabMaster
