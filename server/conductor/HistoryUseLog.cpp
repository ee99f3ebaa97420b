/*
 * Writes the usage history as semicolon-separated lines through a logger of its own. StartLog
 * attaches the file, Info adds a line stamped with the process's wall time, and StopLog ends
 * logging for the whole process, so it belongs last in a shutdown.
 */
#include "server/conductor/HistoryUseLog.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iomanip>
#include <sstream>

#include "server/conductor/ConductorNames.h"
#include "server/conductor/LocalTime.h"

bool HistoryUseLog::StartLog(const std::string& folder)
{
    g_historyUseLogger = log4cplus::Logger::getInstance("HistoryUse");
    // Without this the history lines would also go to the root logger's appenders.
    g_historyUseLogger.setAdditivity(false);
    log4cplus::SharedAppenderPtr file(
        new log4cplus::RollingFileAppender(folder + "/historyUse.csv", 10485760, 1, true));
    file->setLayout(std::make_unique<log4cplus::PatternLayout>("%D{%d/%m/%Y;%H:%M:%S};%m%n"));
    g_historyUseLogger.addAppender(file);
    g_historyUseLogger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    return true;
}

void HistoryUseLog::StopLog()
{
    log4cplus::Logger::getInstance("HistoryUse").removeAllAppenders();
    log4cplus::Logger::shutdown();
}

void HistoryUseLog::Info(std::string entry)
{
    conductor::logInfoAtWallTime(g_historyUseLogger, entry, "HistoryUseLog");
}

std::string conductor::useHistoryEntry(const std::string& event, const std::string& version)
{
    // setw holds for one output only, so the version follows unpadded, after 30 characters for an
    // event such as ";Start;".
    std::ostringstream os;
    os << std::left << std::setw(15) << "Brevd" << std::setw(15) << event << version;
    return os.str();
}

std::string conductor::historyField(const std::string& text, std::size_t width)
{
    // Text at or over the width is kept whole, not cut: "ab" at width 4 gets two blanks, "abcde"
    // none.
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}
