/*
 * Finds the log files beside the plug-in and sets up appenders and levels from them.
 * logFilesBeside turns the module path into a LogFiles, which setUpLogging uses to add the console
 * and the log file and to set the default levels; readLevels then overrides these per logger.
 */
#include "clients/tolvanetrovix/TolvaneTrovixLog.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "clients/tolvanetrovix/ColorConsoleAppender.h"
#include "clients/tolvanetrovix/TvpLogger.h"
#include "platform/mishap/Utf8Text.h"
#include "support/admin/FileTools.h"

namespace tvp {

namespace {

constexpr std::size_t kMaxWord = 255;

const char* const kPattern = "%D{%d/%m/%Y %H:%M:%S.%q} [%t] %m%n";

}  // namespace

LogFiles logFilesBeside(const std::string& modulePath)
{
    LogFiles files;
    const std::size_t cut = modulePath.rfind('/');
    // The default LogFiles has console true and no directory, so setUpLogging adds the console and
    // stops there.
    if (modulePath.empty() || cut == std::string::npos) return files;
    files.directory = modulePath.substr(0, cut);
    files.logFile = files.directory + "/TolvaneTrovix.log";
    files.levelsFile = files.directory + "/LogRights.txt";
    files.marker = files.directory + "/.useconsole";
    files.console = admin::exist(files.marker);
    return files;
}

int levelOfWord(const std::string& word, int previous)
{
    static const struct {
        const char* word;
        int level;
    } words[] = {{"TRACE", 0},     {"DEBUG", 10000}, {"INFO", 20000}, {"WARN", 30000},
                 {"ERROR", 40000}, {"FATAL", 50000}, {"OFF", 60000}};
    for (const auto& w : words)
        if (word == w.word) return w.level;
    return previous;
}

void readLevels(const std::string& path)
{
    std::ifstream in(path);
    if (!in) return;
    int level = 30000;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string name, word;
        // A blank line also ends the reading, so entries after it have no effect.
        if (!(words >> name >> word) || name.size() > kMaxWord || word.size() > kMaxWord) break;
        LOG4CPLUS_TRACE(logger(), name << " to " << word);
        // Words match in upper case only. After "A INFO", a line "B debug" is unknown and gives B
        // the 20000 of the line before.
        level = levelOfWord(word, level);
        log4cplus::Logger::getInstance(name).setLogLevel(level);
    }
}

void setUpLogging(const LogFiles& files)
{
    if (files.console) {
        // The process's console is its standard error: nothing to open.
        log4cplus::SharedAppenderPtr console(new log4cplus::ColorConsoleAppender());
        console->setLayout(mishap::utf8Layout());
        log4cplus::Logger::getRoot().addAppender(console);
    }
    if (files.directory.empty()) return;
    // Rolls over at 10485760 bytes (10 MB), keeps one older file and flushes after each event.
    log4cplus::SharedAppenderPtr file(
        new log4cplus::RollingFileAppender(files.logFile, 10485760, 1, true));
    file->setName(files.logFile);
    file->setLayout(mishap::utf8Layout(kPattern));
    logger().addAppender(file);
    log4cplus::Logger::getRoot().setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    logger().setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    log4cplus::Logger::getInstance("MeasureLink").setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    LOG4CPLUS_TRACE(logger(), "TolvaneTrovix dll attached");
    // Has to come last: the TRACE defaults above would overwrite levels read earlier.
    readLevels(files.levelsFile);
}

}  // namespace tvp
