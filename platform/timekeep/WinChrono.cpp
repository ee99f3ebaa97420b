/*
 * Keeps two marks on the process clock: start sets both, lap moves only its own, and elapsed
 * measures from the other.
 */
#include "platform/timekeep/WinChrono.h"

#include "platform/timekeep/Clock.h"

WinChrono::WinChrono() : _last(timekeep::Clock::instance().now()), _started(_last) {}

void WinChrono::start()
{
    _last = timekeep::Clock::instance().now();
    _started = _last;
    _bRunning = true;
}

void WinChrono::stop()
{
    // A repeated stop keeps the time of the first.
    if (!_bRunning) return;
    _stopped = timekeep::Clock::instance().now();
    _bRunning = false;
}

double WinChrono::lap()
{
    const timekeep::Duration now = timekeep::Clock::instance().now();
    const double elapsed = timekeep::toMs(now - _last);
    _last = now;
    return elapsed;
}

double WinChrono::elapsed() const
{
    // Started at 10 ms and stopped at 25, it gives 15 however late it is read.
    const timekeep::Duration end = _bRunning ? timekeep::Clock::instance().now() : _stopped;
    return timekeep::toMs(end - _started);
}
