#include "platform/timekeep/WinChrono.h"

#include "platform/timekeep/Clock.h"

WinChrono::WinChrono() : _last(timekeep::Clock::instance().now()) {}

void WinChrono::start()
{
    _last = timekeep::Clock::instance().now();
}

double WinChrono::lap()
{
    const timekeep::Duration now = timekeep::Clock::instance().now();
    const double elapsed = timekeep::toMs(now - _last);
    _last = now;
    return elapsed;
}
