#include "platform/timekeep/WinChrono.h"

WinChrono::WinChrono() : _last(std::chrono::steady_clock::now()) {}

void WinChrono::start()
{
    _last = std::chrono::steady_clock::now();
}

double WinChrono::lap()
{
    const auto now = std::chrono::steady_clock::now();
    const std::chrono::duration<double, std::milli> elapsed = now - _last;
    _last = now;
    return elapsed.count();
}
