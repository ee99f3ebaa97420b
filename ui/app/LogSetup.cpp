#include "ui/app/LogSetup.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <ios>
#include <vector>

namespace {

constexpr log4cplus::LogLevel kWarn = 30000;
constexpr log4cplus::LogLevel kTrace = 0;

}  // namespace

LogSetup::LogSetup(const std::string& logFilePath, bool withFile) : _sLogFilePath(logFilePath)
{
    using namespace log4cplus;
    _pendingLayout.reset(new TTCCLayout(false));
    Logger root = Logger::getRoot();
    if (withFile) {
        SharedAppenderPtr file(new FileAppender(_sLogFilePath, std::ios_base::trunc, true));
        file->setName(_sLogFilePath);
        file->setLayout(std::move(_pendingLayout));
        root.addAppender(file);
    }
    SharedAppenderPtr console(new ConsoleAppender(false, true));
    console->setLayout(std::unique_ptr<Layout>(new SimpleLayout()));
    console->setName("OmbrelViewerConsoleAppender");
    root.addAppender(console);

    root.setLogLevel(kWarn);
    std::vector<Logger> existing = Logger::getCurrentLoggers();
    for (Logger& l : existing) l.setLogLevel(kWarn);
    root.setLogLevel(kTrace);
    Logger::getInstance("Trovix").setLogLevel(kTrace);
    Logger::getInstance("SpaceView").setLogLevel(kTrace);
}

LogSetup::~LogSetup() { log4cplus::Logger::shutdown(); }
