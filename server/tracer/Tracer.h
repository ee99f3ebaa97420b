#pragma once

#include <cstdint>
#include <string>

#include "platform/timekeep/ThreadTimes.h"

namespace log4cplus {
class Logger;
}

// Scope trace: "Entering <text>." when made, "Leaving <text>" when the scope
// ends, on the given logger at the given level (log4cplus levels). When an
// exception leaves the scope the closing line ends with " because of
// exception." and goes out at the error level at least. At the trace level
// the closing line also gives the tick counts at entry and exit, their
// difference and the thread's kernel and user times spent in the scope, all
// in milliseconds. The logger must outlive the tracer. One tracer belongs to
// the thread that made it.
class Tracer {
public:
    Tracer(const std::string& text, const log4cplus::Logger& logger, int level);
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

private:
    const log4cplus::Logger* _pLogger;
    int _nLevel;
    int _nUncaught;
    std::string _sText;
    bool _bTimed = false;
    std::uint64_t _nEnteredMs = 0;
    ThreadTimes _enteredTimes;
};
