#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace log4cplus {
class Logger;
}

// Scope trace: "Entering <text>." when made, "Leaving <text>" when the scope
// ends, on the given logger at the given level (log4cplus levels). When an
// exception leaves the scope the closing line ends with " because of
// exception." and goes out at the error level at least. At the trace level
// the closing line also gives the tick counts at entry and exit, their
// difference and the thread's kernel and user times spent in the scope, all
// in milliseconds, unsigned 32-bit (differences modulo 2^32); without a
// reading of the thread times there is no timing part. The tracer keeps a
// copy of the logger. One tracer belongs to the thread that made it.
class Tracer {
public:
    Tracer(const std::string& text, const log4cplus::Logger& logger, int level);
    ~Tracer();
    Tracer(const Tracer&) = delete;
    Tracer& operator=(const Tracer&) = delete;

private:
    std::string _sText;
    int _nLevel;
    std::unique_ptr<log4cplus::Logger> _pLogger;
    std::uint32_t _nEnteredMs = 0;
    std::uint32_t _nKernelAtEntryMs = 0;
    std::uint32_t _nUserAtEntryMs = 0;
    bool _bTimed = false;
    int _nUncaught;
};
