#include "server/tracer/Tracer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <algorithm>
#include <exception>
#include <sstream>

#include "platform/timekeep/TickCount.h"

Tracer::Tracer(const std::string& text, const log4cplus::Logger& logger, int level)
    : _pLogger(&logger), _nLevel(level), _nUncaught(std::uncaught_exceptions()), _sText(text)
{
    if (!logger.isEnabledFor(level)) return;
    if (level == log4cplus::TRACE_LOG_LEVEL) {
        _bTimed = true;
        _nEnteredMs = getTickCount();
        _enteredTimes = getThreadTimes();
    }
    logger.forcedLog(level, "Entering " + text + ".");
}

Tracer::~Tracer()
{
    const bool unwinding = std::uncaught_exceptions() > _nUncaught;
    const int level = unwinding ? std::max(_nLevel, static_cast<int>(log4cplus::ERROR_LOG_LEVEL))
                                : _nLevel;
    try {
        if (!_pLogger->isEnabledFor(level)) return;
        std::ostringstream line;
        line << "Leaving " << _sText;
        if (unwinding) line << " because of exception.";
        if (_bTimed) {
            const std::uint64_t leftMs = getTickCount();
            const ThreadTimes leftTimes = getThreadTimes();
            line << " entered at = " << _nEnteredMs << " ms; left at = " << leftMs
                 << " ms; absolute duration = " << (leftMs - _nEnteredMs)
                 << " ms; kernel mode duration = " << (leftTimes.kernelMs - _enteredTimes.kernelMs)
                 << " ms; user mode duration = " << (leftTimes.userMs - _enteredTimes.userMs)
                 << " ms";
        }
        _pLogger->forcedLog(level, line.str());
    } catch (...) {
        // A trace never ends the program.
    }
}
