/*
 * Logs a line when a scope is entered and another when it is left, the latter marked if an
 * exception is the reason. The constructor records the number of uncaught exceptions and, at trace
 * level or below, the clock and thread times; the destructor works out durations and cause from
 * them.
 */
#include "support/tracer/Tracer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>

#include "platform/timekeep/ThreadTimes.h"
#include "platform/timekeep/TickCount.h"

namespace {

// The source the two lines name.
const char* const kTracerFile = "Tracer";
const int kEnteringLine = 60;
const int kLeavingLine = 92;

std::uint32_t tickMs() { return static_cast<std::uint32_t>(getTickCount()); }

std::uint32_t wholeMs(double ms)
{
    // Going through 64 bits lets large values wrap; converting an oversized double straight to 32
    // bits is undefined.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(ms)));
}

}  // namespace

Tracer::Tracer(const std::string& text, const log4cplus::Logger& logger, int level)
    : _sText(text),
      _nLevel(level),
      _pLogger(std::make_unique<log4cplus::Logger>(logger)),
      _nUncaught(std::uncaught_exceptions())
{
    if (!logger.isEnabledFor(level)) return;
    logger.forcedLog(level, "Entering " + text + ".", kTracerFile, kEnteringLine);
    if (level <= log4cplus::TRACE_LOG_LEVEL) {
        _nEnteredMs = tickMs();
        const ThreadTimes times = getThreadTimes();
        _nKernelAtEntryMs = wholeMs(times.kernelMs);
        _nUserAtEntryMs = wholeMs(times.userMs);
        _bTimed = times.valid;
    }
}

Tracer::~Tracer()
{
    try {
        ThreadTimes left;
        if (_bTimed) left = getThreadTimes();
        // Comparing with the count at entry matters for a tracer made during unwinding: 1 then and
        // 1 now is a normal exit.
        const bool unwinding = std::uncaught_exceptions() > _nUncaught;
        // An exception raises the level to at least ERROR, so this line can appear even when the
        // entering line was suppressed.
        const int level =
            unwinding ? std::max(_nLevel, static_cast<int>(log4cplus::ERROR_LOG_LEVEL)) : _nLevel;
        if (!_pLogger->isEnabledFor(level)) return;
        std::ostringstream line;
        line << "Leaving " << _sText;
        if (unwinding) line << " because of exception.";
        if (_bTimed) {
            // Unsigned subtraction survives a counter wrap: entered at 4294967290 and left at 10
            // gives 16 ms.
            const std::uint32_t leftMs = tickMs();
            line << " entered at = " << _nEnteredMs << " ms; left at = " << leftMs
                 << " ms; absolute duration = " << static_cast<std::uint32_t>(leftMs - _nEnteredMs)
                 << " ms; kernel mode duration = "
                 << static_cast<std::uint32_t>(wholeMs(left.kernelMs) - _nKernelAtEntryMs)
                 << " ms; user mode duration = "
                 << static_cast<std::uint32_t>(wholeMs(left.userMs) - _nUserAtEntryMs) << " ms";
        }
        _pLogger->forcedLog(level, line.str(), kTracerFile, kLeavingLine);
    } catch (...) {
        // A trace never ends the program.
    }
}
