#pragma once

#include <memory>
#include <string>

namespace log4cplus {
class Layout;
}

// The program's log: every logger's events to the file (rewritten at each
// start, flushed after each event) and to the standard output. The loggers
// that exist at the set-up (the libraries loaded before it) keep warnings and
// worse; the root, "Trovix", "SpaceView" and every later logger log
// everything. `withFile` false makes no file appender (a second instance
// leaves the running one's log alone). A level file beside the log
// ("loggerKorvo.properties") may give an appender a threshold, as
// "log4cplus.appender.OmbrelViewerConsoleAppender.Threshold=WARN" keeps the
// console at warnings and worse. The destructor shuts the logging library
// down.
class LogSetup {
public:
    explicit LogSetup(const std::string& logFilePath, bool withFile = true);
    ~LogSetup();
    LogSetup(const LogSetup&) = delete;
    LogSetup& operator=(const LogSetup&) = delete;

    const std::string& path() const { return _sLogFilePath; }

private:
    std::string _sLogFilePath;
    std::unique_ptr<log4cplus::Layout> _pendingLayout;
};
