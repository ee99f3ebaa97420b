/*
 * Configures log4cplus for the whole process: the constructor attaches the appenders to the root
 * logger, sets the levels and applies optional thresholds from a properties file. Other loggers
 * reach those appenders through the root. The thresholds come last because they are looked up by
 * the names the appenders were given before.
 */
#include "ui/app/LogSetup.h"
#include "platform/mishap/Utf8Text.h"

#include <log4cplus/consoleappender.h>
#include <log4cplus/fileappender.h>
#include <log4cplus/helpers/property.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>

#include <boost/filesystem.hpp>
#include <ios>
#include <vector>

namespace {

constexpr log4cplus::LogLevel kWarn = 30000;
constexpr log4cplus::LogLevel kTrace = 0;

// The level file beside the log: "loggerKorvo.properties" for
// "loggerKorvo.txt".
std::string levelFilePath(const std::string& logFilePath)
{
    return boost::filesystem::path(logFilePath).replace_extension(".properties").string();
}

// Thresholds of the root's appenders from the level file, in log4cplus's
// property form: log4cplus.appender.<appender name>.Threshold=<level>. A
// missing file or an unknown level changes nothing.
void applyLevelFile(const std::string& path)
{
    using namespace log4cplus;
    // With an error_code a path that cannot be examined counts as no file instead of throwing.
    boost::system::error_code ec;
    if (!boost::filesystem::is_regular_file(path, ec)) return;
    const helpers::Properties properties(path);
    for (SharedAppenderPtr& appender : Logger::getRoot().getAllAppenders()) {
        const std::string key = "log4cplus.appender." + appender->getName() + ".Threshold";
        if (!properties.exists(key)) continue;
        const LogLevel level = getLogLevelManager().fromString(properties.getProperty(key));
        if (level != NOT_SET_LOG_LEVEL) appender->setThreshold(level);
    }
}

}  // namespace

LogSetup::LogSetup(const std::string& logFilePath, bool withFile) : _sLogFilePath(logFilePath)
{
    using namespace log4cplus;
    // Moves into the file appender when there is one; with withFile false it stays in this member
    // until destruction.
    _pendingLayout.reset(new TTCCLayout(false));
    Logger root = Logger::getRoot();
    if (withFile) {
        SharedAppenderPtr file(new FileAppender(_sLogFilePath, std::ios_base::trunc, true));
        file->setName(_sLogFilePath);
        file->setLayout(std::make_unique<mishap::Utf8Layout>(std::move(_pendingLayout)));
        root.addAppender(file);
    }
    SharedAppenderPtr console(new ConsoleAppender(false, true));
    console->setLayout(mishap::utf8Layout());
    console->setName("OmbrelViewerConsoleAppender");
    root.addAppender(console);

    root.setLogLevel(kWarn);
    // An explicit level outlasts the change of the root below, while loggers created later have
    // none and inherit kTrace from the root.
    std::vector<Logger> existing = Logger::getCurrentLoggers();
    for (Logger& l : existing) l.setLogLevel(kWarn);
    root.setLogLevel(kTrace);
    // Named loggers that already exist were just set to kWarn, as "Trovix" is by g_logger, so
    // these two are opened again explicitly.
    Logger::getInstance("Trovix").setLogLevel(kTrace);
    Logger::getInstance("SpaceView").setLogLevel(kTrace);
    applyLevelFile(levelFilePath(_sLogFilePath));
}

LogSetup::~LogSetup() { log4cplus::Logger::shutdown(); }
