// Module loggers and their levels, the item sub-loggers and the item logs.
#include "server/conductor/OmbrelSurvey.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iomanip>
#include <sstream>
#include <vector>

#include <boost/filesystem.hpp>

#include "platform/mishap/Utf8Text.h"
#include "platform/win/ShellFolder.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/LocalTime.h"

#undef CONDUCTOR_SOURCE
#define CONDUCTOR_SOURCE "OmbrelSurvey"

namespace fs = boost::filesystem;

namespace {

const char* const kStampedLayout = "%D{%d/%m/%Y %H:%M:%S.%q};%m%n";
const char* const kStampedSpaceLayout = "%D{%d/%m/%Y %H:%M:%S.%q} %m%n";
const char* const kMessageLayout = "%m%n";
const char* const kProgramLogger = "Brevon";

struct Companions {
    const char* module;
    std::vector<const char*> loggers;
};

const std::vector<Companions>& companionTable()
{
    static const std::vector<Companions> table = {
        {"Conductor",
         {"OmbrelProbe", "Analyzer", "Backbone", "PictureScope", "OmbrelControl", "Lumiscene"}},
        {"DoorTalk", {"LineTalk", "LineTalk.Queues"}},
        {"Camfeed", {"Camfeed.config", "Camfeed.stream"}},
        {"BodyPose", {"DepthSpot"}},
        {"Stiffset",
         {"Stiffset.IdentificationRefiner", "Stiffset.Identifier", "Stiffset.OrientationRefiner"}},
        {"StereoSensor", {"StereoSensor.Config", "StereoSensor.Stream"}},
        {"GearHub",
         {"Probe", "Sensor", "WandMk1", "WandGen2", "WandMock", "EyeMk1", "EyeMock", "EyeTalvik",
          "MockPanel"}},
    };
    return table;
}

const char* alternativeName(const std::string& name)
{
    if (name == "GrabMaster") return "StereoSensor";
    if (name == "StereoSensor") return "GrabMaster";
    if (name == "PoseFinder") return "BodyPose";
    if (name == "GearHub") return "RBSensor";
    if (name == "RBSensor") return "GearHub";
    return nullptr;
}

log4cplus::LogLevel toLog4cplus(OAData::LogLevels level)
{
    switch (level) {
    case OAData::LOG_FATAL: return log4cplus::FATAL_LOG_LEVEL;
    case OAData::LOG_ERROR: return log4cplus::ERROR_LOG_LEVEL;
    case OAData::LOG_WARNING: return log4cplus::WARN_LOG_LEVEL;
    case OAData::LOG_INFO: return log4cplus::INFO_LOG_LEVEL;
    case OAData::LOG_DEBUG: return log4cplus::DEBUG_LOG_LEVEL;
    case OAData::LOG_TRACE: return log4cplus::TRACE_LOG_LEVEL;
    default: return log4cplus::OFF_LOG_LEVEL;
    }
}

log4cplus::SharedAppenderPtr rootConsole()
{
    return log4cplus::Logger::getRoot().getAppender("Console");
}

void attachConsole(log4cplus::Logger logger, bool on)
{
    log4cplus::SharedAppenderPtr console = rootConsole();
    if (!console) return;
    if (on) {
        if (!logger.getAppender("Console")) logger.addAppender(console);
    } else {
        logger.removeAppender(console);
    }
}

// Index checks of the switch tables: an item of 7 or more is out of range.
void checkItem(int item)
{
    if (item < 0 || item >= 7) throw std::out_of_range("OmbrelSurvey: bad log item");
}

std::string padded(const std::string& name, std::size_t width)
{
    std::ostringstream os;
    os << std::left << std::setw(static_cast<int>(width)) << name << ";";
    return os.str();
}

struct Column {
    const char* name;
    std::size_t width;
};

const std::vector<Column>& detectionColumns()
{
    static const std::vector<Column> columns = {
        {"AcquiId", 15},         {"SensorId", 15},        {"Detection Mode", 15},
        {"RB Id", 15},           {"Target Id", 15},       {"Detection status", 16},
        {"U Img0", 15},          {"V Img0", 15},          {"Grey Level 0", 15},
        {"U Img1", 15},          {"V Img1", 15},          {"Grey Level 1", 15},
        {"U SP Img0", 15},       {"V SP Img0", 15},       {"TempCorr U Img0", 15},
        {"TempCorr V Img0", 15}, {"ResCorr U Img0", 15},  {"ResCorr V Img0", 15},
        {"BiasCorr U Img0", 15}, {"BiasCorr V Img0", 15}, {"U SP Img1", 15},
        {"V SP Img1", 15},       {"TempCorr U Img1", 15}, {"TempCorr V Img1", 15},
        {"ResCorr U Img1", 15},  {"ResCorr V Img1", 15},  {"BiasCorr U Img1", 15},
        {"BiasCorr V Img1", 15}, {"Epipolar Dist 0", 15}, {"Epipolar Dist 1", 15},
        {"Temp0", 6},            {"Temp1", 6},            {"X", 15},
        {"Y", 15},               {"Z", 15},               {"Parallax Norm", 15},
        {"Error X", 15},         {"Error Y", 15},         {"Error Z", 15},
        {"Error Norm", 15},      {"Angle 0", 15},         {"Angle 1", 15},
        {"Alignement Rms", 15},  {"Pose Chi", 15},        {"Pose Beta", 15},
        {"Pose Alpha", 15},      {"Pose Pos X", 15},      {"Pose Pos Y", 15},
        {"Pose Pos Z", 15},
    };
    return columns;
}

}  // namespace

bool OmbrelSurvey::addLogModule(const std::string& name, OAData::LogLevels level)
{
    _logModules.emplace(name, level);
    return setModLevel(name, level);
}

bool OmbrelSurvey::setModLevel(const std::string& name, OAData::LogLevels level)
{
    auto module = _logModules.find(name);
    if (module == _logModules.end()) {
        // The server program's own logger is known without a module entry of
        // the log settings (their first level is its level).
        if (name != kProgramLogger) return false;
        module = _logModules.emplace(name, level).first;
        log4cplus::Logger::getInstance(name);
    }
    std::string loggerName = name;
    if (!log4cplus::Logger::exists(loggerName)) {
        const char* alternative = alternativeName(name);
        if (alternative) loggerName = alternative;
    }
    if (!log4cplus::Logger::exists(loggerName)) return false;
    for (const Companions& c : companionTable()) {
        if (loggerName != c.module) continue;
        for (const char* companion : c.loggers) setLoggerInstanceLevel(companion, level);
        if (loggerName == "Conductor") {
            log4cplus::SharedAppenderPtr console = rootConsole();
            if (console) console->setThreshold(toLog4cplus(level));
        }
    }
    setLoggerInstanceLevel(loggerName, level);
    module->second = level;
    return true;
}

bool OmbrelSurvey::isDiagnosticAllowed(const std::string&)
{
    return true;
}

std::string OmbrelSurvey::getLoggerName(LogItem item)
{
    if (item < TEMPERATURE || item > PROBE_STATS)
        CONDUCTOR_THROW("Bad simple logger required " + std::to_string(static_cast<int>(item)));
    return g_itemLoggerNames[item];
}

std::string OmbrelSurvey::getLoggerName(LogItem item, LogSubItem sub)
{
    return g_itemLoggerNames[getLoggerLevelIdx(item, sub)];
}

int OmbrelSurvey::getLoggerLevelIdx(LogItem item, LogSubItem sub) const
{
    if (item < TIP_CALIBRATION || item > DETECTION || (sub != DATA && sub != STATUS))
        CONDUCTOR_THROW("Bad sub logger required " + std::to_string(static_cast<int>(item)));
    return sub + 2 * item - 3;
}

void OmbrelSurvey::setLogLevel(LogItem item, LogSubItem sub, OAData::LogLevels level)
{
    const int index = getLoggerLevelIdx(item, sub);
    _nItemLevels[index] = level;
    if (_itemStarted.at(item)) setLoggerInstanceLevel(g_itemLoggerNames[index], level);
}

void OmbrelSurvey::enableLog(LogItem item, LogSubItem sub, bool file, bool console)
{
    checkItem(item);
    if (_itemStarted[item]) {
        const std::string name = getLoggerName(item, sub);
        if (file != _fileEnabled.at(sub)[item]) {
            if (file) {
                const bool detection = item == DETECTION;
                defLoggerInstance(name, getLogFilePath(item, sub), true, false, detection,
                                  !(detection && sub == DATA), sub == DATA ? 20 : 10,
                                  sub == DATA ? 4 : 1);
            } else {
                stopLoggerInstance(name);
            }
        }
        attachConsole(log4cplus::Logger::getInstance(name), console);
    }
    _fileEnabled.at(sub)[item] = file;
    _consoleEnabled.at(sub)[item] = console;
    if (file) logHeader(item, sub);
}

bool OmbrelSurvey::isLogEnabled(LogItem item, LogSubItem sub, bool file, bool console) const
{
    checkItem(item);
    if (!file) return false;
    const bool fileOn = _fileEnabled.at(sub)[item];
    return console ? fileOn && _consoleEnabled.at(sub)[item] : fileOn;
}

void OmbrelSurvey::setLoggerInstanceLevel(std::string name, OAData::LogLevels level)
{
    log4cplus::Logger::getInstance(name).setLogLevel(toLog4cplus(level));
}

void OmbrelSurvey::stopLoggerInstance(std::string name)
{
    log4cplus::Logger::getInstance(name).removeAllAppenders();
}

void OmbrelSurvey::defLoggerInstance(std::string name, path file, bool fileOn, bool consoleOn,
                                     bool rolling, bool messageOnly, unsigned int maxSizeMb,
                                     unsigned int backups)
{
    log4cplus::Logger logger = log4cplus::Logger::getInstance(name);
    if (consoleOn) attachConsole(logger, true);
    logger.setAdditivity(false);
    if (fileOn) {
        log4cplus::SharedAppenderPtr appender;
        if (rolling)
            appender = new log4cplus::RollingFileAppender(
                file.string(), static_cast<long>(maxSizeMb) * 1048576, static_cast<int>(backups),
                true);
        else
            appender = new log4cplus::FileAppender(file.string(), std::ios_base::app, true);
        appender->setName(name);
        appender->setLayout(mishap::utf8Layout(messageOnly ? kMessageLayout : kStampedLayout));
        if (!logger.getAppender(name)) logger.addAppender(appender);
    }
    logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
}

bool OmbrelSurvey::hasOutput(const std::string& loggerName)
{
    return hasOutput(log4cplus::Logger::getInstance(loggerName));
}

bool OmbrelSurvey::hasOutput(const log4cplus::Logger& logger)
{
    if (logger.getAdditivity()) return true;
    log4cplus::Logger l = logger;  // the appenders are read through a non-const handle
    return !l.getAllAppenders().empty();
}

void OmbrelSurvey::logHeader(LogItem item, LogSubItem sub)
{
    if (item != DETECTION || sub != DATA) return;
    if (!hasOutput(g_itemLoggerNames[7])) return;
    log4cplus::Logger logger = log4cplus::Logger::getInstance(g_itemLoggerNames[7]);
    std::string line;
    for (const Column& c : detectionColumns()) line += padded(c.name, c.width);
    conductor::logInfoAtWallTime(logger, line, CONDUCTOR_SOURCE);
}

OmbrelSurvey::path OmbrelSurvey::getLogFilePath(LogItem item, LogSubItem sub)
{
    switch (item) {
    case TEMPERATURE:
    case PROBE_STATS: return logFolder() / g_itemLogFileNames[item];
    case RB_TARGET_POSITION: return path(win::desktopFolder()) / g_itemLogFileNames[item];
    case TIP_CALIBRATION:
    case STEREO_CALIBRATION: {
        if (_sItemDirs[item].empty())
            _sItemDirs[item] = buildCurrentDateName(item == TIP_CALIBRATION ? g_itemDirNames[TIP_CALIBRATION]
                                                                            : g_itemDirNames[STEREO_CALIBRATION]);
        return createItemLogPath(_sItemDirs[item]) / g_itemLogFileNames[getLoggerLevelIdx(item, sub)];
    }
    case DETECTION:
        return createItemLogPath(g_itemDirNames[DETECTION]) / g_itemLogFileNames[getLoggerLevelIdx(item, sub)];
    case IMAGES: return path();
    }
    checkItem(item);
    return path();
}

void OmbrelSurvey::startItemLog(LogItem item)
{
    checkItem(item);
    if (_itemStarted[item]) {
        LOG4CPLUS_ERROR(conductorLogger(), "logger already started " << static_cast<int>(item));
        return;
    }
    switch (item) {
    case TEMPERATURE:
    case PROBE_STATS: {
        const std::string name = getLoggerName(item);
        stopLoggerInstance(name);
        defLoggerInstance(name, getLogFilePath(item, DATA), true, false, false, false, 0, 0);
        break;
    }
    case RB_TARGET_POSITION: {
        const std::string name = getLoggerName(item);
        stopLoggerInstance(name);
        log4cplus::Logger logger = log4cplus::Logger::getInstance(name);
        logger.setAdditivity(false);
        log4cplus::SharedAppenderPtr appender(new log4cplus::FileAppender(
            getLogFilePath(item, DATA).string(), std::ios_base::trunc, true));
        appender->setLayout(mishap::utf8Layout(kStampedSpaceLayout));
        logger.addAppender(appender);
        logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        std::string header = ";";
        for (const char* column : {"RbId", "TargetId", "X", "Y", "Z"}) header += padded(column, 15);
        conductor::logInfoAtWallTime(logger, header, CONDUCTOR_SOURCE);
        break;
    }
    case TIP_CALIBRATION:
        for (LogSubItem sub : {DATA, STATUS}) {
            const std::string name = getLoggerName(item, sub);
            stopLoggerInstance(name);
            defLoggerInstance(name, getLogFilePath(item, sub), _fileEnabled[sub][item],
                              _consoleEnabled[sub][item], false, true, 0, 0);
            if (_fileEnabled[sub][item]) {
                log4cplus::SharedAppenderPtr appender =
                    log4cplus::Logger::getInstance(name).getAppender(name);
                log4cplus::Logger detection =
                    log4cplus::Logger::getInstance(getLoggerName(DETECTION, sub));
                if (appender && !detection.getAppender(name)) detection.addAppender(appender);
            }
        }
        break;
    case STEREO_CALIBRATION:
        for (LogSubItem sub : {DATA, STATUS}) {
            const std::string name = getLoggerName(item, sub);
            stopLoggerInstance(name);
            defLoggerInstance(name, getLogFilePath(item, sub), _fileEnabled[sub][item],
                              _consoleEnabled[sub][item], false, true, 0, 0);
        }
        break;
    case DETECTION: {
        const std::string data = getLoggerName(item, DATA);
        const std::string status = getLoggerName(item, STATUS);
        stopLoggerInstance(data);
        stopLoggerInstance(status);
        defLoggerInstance(data, getLogFilePath(item, DATA), _fileEnabled[DATA][item],
                          _consoleEnabled[DATA][item], true, false, 20, 4);
        defLoggerInstance(status, getLogFilePath(item, STATUS), _fileEnabled[STATUS][item],
                          _consoleEnabled[STATUS][item], true, true, 10, 1);
        setLoggerInstanceLevel(status, _nItemLevels[8]);
        logHeader(item, DATA);
        break;
    }
    case IMAGES: createImagesPaths(); break;
    }
    _itemStarted[item] = true;
}

void OmbrelSurvey::stopItemLog(LogItem item)
{
    checkItem(item);
    if (!_itemStarted[item]) {
        LOG4CPLUS_ERROR(conductorLogger(), "logger not started " << static_cast<int>(item));
        return;
    }
    _itemStarted[item] = false;
    switch (item) {
    case TEMPERATURE:
    case PROBE_STATS: stopLoggerInstance(getLoggerName(item)); break;
    case RB_TARGET_POSITION: {
        log4cplus::Logger logger = log4cplus::Logger::getInstance(getLoggerName(item));
        logger.setLogLevel(log4cplus::OFF_LOG_LEVEL);
        logger.removeAllAppenders();
        break;
    }
    case TIP_CALIBRATION:
        for (LogSubItem sub : {DATA, STATUS}) {
            const std::string name = getLoggerName(item, sub);
            stopLoggerInstance(name);
            // Shared only when the tip-calibration file was on.
            log4cplus::Logger detection =
                log4cplus::Logger::getInstance(getLoggerName(DETECTION, sub));
            if (detection.getAppender(name)) detection.removeAppender(name);
        }
        _sItemDirs[TIP_CALIBRATION].clear();
        break;
    case STEREO_CALIBRATION:
        stopLoggerInstance(getLoggerName(item, DATA));
        stopLoggerInstance(getLoggerName(item, STATUS));
        _sItemDirs[STEREO_CALIBRATION].clear();
        break;
    case DETECTION:
        stopLoggerInstance(getLoggerName(item, DATA));
        stopLoggerInstance(getLoggerName(item, STATUS));
        break;
    case IMAGES:
        _sImagesPath0.clear();
        _sImagesPath1.clear();
        break;
    }
}

bool OmbrelSurvey::isItemLogStarted(LogItem item) const
{
    return _itemStarted.at(item);
}
