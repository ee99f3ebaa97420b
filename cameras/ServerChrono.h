#pragma once

#include <mutex>

#include "platform/timekeep/WinChrono.h"
#include "platform/win/Sync.h"

// A video server's chronometer, in ms: the running total of its laps, each
// lap truncated to float. Locked, since every acquisition thread reads it.
class ServerChrono {
public:
    void start()
    {
        std::lock_guard<win::CriticalSection> guard(_cs);
        _chrono.start();
    }

    void stop()
    {
        std::lock_guard<win::CriticalSection> guard(_cs);
        _chrono.stop();
    }

    // Adds the lap since the previous read and answers the total.
    double read()
    {
        std::lock_guard<win::CriticalSection> guard(_cs);
        _total += static_cast<float>(_chrono.lap());
        return _total;
    }

private:
    win::CriticalSection _cs;
    WinChrono _chrono;
    double _total = 0.0;
};
