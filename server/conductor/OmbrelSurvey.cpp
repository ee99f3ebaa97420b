/*
 * Sets up the session's logging and hands out the dated paths of its files. init() comes first: it
 * settles the root folder, has defSession() settle the session, then attaches the main log and the
 * console to the root logger. The path methods build on the session folder that results. Item
 * folders fall back to the data folder when there is no session, and raise when there is neither.
 */
#include "server/conductor/OmbrelSurvey.h"

#include <log4cplus/fileappender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include "platform/mishap/Utf8Text.h"
#include "server/conductor/ConductorLog.h"
#include "server/conductor/ConductorNames.h"
#include "server/conductor/ConsoleOut.h"
#include "server/conductor/LocalTime.h"

#undef CONDUCTOR_SOURCE
// Given as the source of the session's opening line in init().
#define CONDUCTOR_SOURCE "OmbrelSurvey"

namespace fs = boost::filesystem;

namespace {

// In bytes, 10 x 1024 x 1024. At this size the main log rolls over, and one older file is kept.
const std::size_t kMainLogSize = 10485760;

}  // namespace

OmbrelSurvey::OmbrelSurvey()
    : _pLayout(std::make_unique<log4cplus::TTCCLayout>(false))
{
    // These arrays have no initial values in the class, so they must be filled before anything
    // reads them. Data logs start switched off and status logs on, for file and console alike.
    _nItemLevels.fill(OAData::LOG_INFO);
    _fileEnabled[DATA].fill(false);
    _fileEnabled[STATUS].fill(true);
    _consoleEnabled[DATA].fill(false);
    _consoleEnabled[STATUS].fill(true);
}

OmbrelSurvey::~OmbrelSurvey()
{
    // Without a session there is no folder to write the date into.
    if (!_sSessionPath.empty()) writeLastDate();
}

bool OmbrelSurvey::init(const std::string& rootPath, const SurveySettings& settings)
{
    // Stored before the checks, so getRootPath() names the requested folder even when init()
    // fails.
    _sRootPath = path(rootPath).string();
    // A missing root is created with its parents; only when that fails does
    // the server go on without session logs, and says so.
    boost::system::error_code ec;
    if (!fs::is_directory(_sRootPath, ec)) {
        boost::system::error_code made;
        if (!_sRootPath.empty()) fs::create_directories(_sRootPath, made);
        // The folder is looked for again instead of trusting the result of the creation: one that
        // has appeared in the meantime is good enough.
        if (_sRootPath.empty() || !fs::is_directory(_sRootPath, ec)) {
            // There is no session log to take the error line, so the console has to be attached
            // before it is written.
            addConsole();
            LOG4CPLUS_ERROR(conductorLogger(),
                            "Cannot create the survey folder '"
                                << _sRootPath << "'"
                                << (made ? ": " + made.message() : std::string())
                                << "; the server goes on without session logs and usage history");
            return false;
        }
    }
    // Must run before the log path is built, which needs the session folder.
    defSession(settings);

    const path logFile = path(_sSessionPath) / (buildCurrentDateName(g_logFilePrefix) + g_logFileExt);
    _sLogFilePath = logFile.string();
    // The last argument flushes after each event, so little is lost if the process dies.
    log4cplus::SharedAppenderPtr mainLog(
        new log4cplus::RollingFileAppender(_sLogFilePath, kMainLogSize, 1, true));
    mainLog->setName(_sLogFilePath);
    // The layout went to the first main log: a later init gives its own a new one.
    if (!_pLayout) _pLayout = std::make_unique<log4cplus::TTCCLayout>(false);
    mainLog->setLayout(std::make_unique<mishap::Utf8Layout>(std::move(_pLayout)));
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.addAppender(mainLog);

    root.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    for (log4cplus::Logger& logger : log4cplus::Logger::getCurrentLoggers())
        logger.setLogLevel(log4cplus::WARN_LOG_LEVEL);
    // Loggers that exist by now keep the WARN set above until they get a level of their own. One
    // created later without a level inherits TRACE from the root.
    root.setLogLevel(log4cplus::TRACE_LOG_LEVEL);

    // A console of an earlier init is replaced; the first init has none.
    if (root.getAppender("Console")) root.removeAppender("Console");
    addConsole();

    log4cplus::Logger target = log4cplus::Logger::getInstance(getLoggerName(RB_TARGET_POSITION));
    // Without additivity its events do not reach the root's main log and console. The OFF level
    // keeps it silent until another level is set.
    target.setAdditivity(false);
    target.setLogLevel(log4cplus::OFF_LOG_LEVEL);

    // Every logger is at WARN now: the opening line is written whatever the
    // level, so that each session log starts with it.
    conductorLogger().forcedLog(log4cplus::INFO_LOG_LEVEL, "Start OmbrelApp Session",
                                CONDUCTOR_SOURCE, __LINE__);
    return true;
}

void OmbrelSurvey::addConsole()
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    // A second console appender would print each line twice.
    if (root.getAppender("Console")) return;
    // Standard output that never holds the server up (a reader that does not
    // keep up loses lines).
    log4cplus::SharedAppenderPtr console(new conductor::ConsoleOut());
    console->setName("Console");
    console->setLayout(mishap::utf8Layout());
    // The limit sits on the appender, not on the logger, so the main log still receives the lower
    // levels.
    console->setThreshold(log4cplus::WARN_LOG_LEVEL);
    root.addAppender(console);
}

bool OmbrelSurvey::createSession()
{
    const path session(_sSessionPath);
    for (const path& folder :
         {session, session / g_styliiDirName, session / g_surveySensorDirName, session / g_configDirName}) {
        // The session folder is tested first: if it exists, the call ends before anything is
        // created, and two sessions never share a folder through this method.
        if (fs::exists(folder)) return false;
        fs::create_directories(folder);
    }
    return true;
}

OmbrelSurvey::path OmbrelSurvey::logFolder() const
{
    if (!_sSessionPath.empty()) return path(_sSessionPath);
    if (_sDataFolder.empty()) CONDUCTOR_THROW("No session for the logs");
    return path(_sDataFolder);
}

OmbrelSurvey::path OmbrelSurvey::createItemLogPath(const std::string& name) const
{
    // Without a session the data folder holds the item's folder; never the
    // working directory.
    if (_sSessionPath.empty()) {
        if (_sDataFolder.empty()) CONDUCTOR_THROW("No session for log path " + name);
        const path folder = path(_sDataFolder) / name;
        boost::system::error_code ec;
        // The existence test is needed because create_directories() also returns false for a
        // folder that is already there, which would be raised as an error.
        if (!fs::is_directory(folder, ec) && !fs::create_directories(folder, ec))
            CONDUCTOR_THROW("Cannot create log path " + folder.string());
        return folder;
    }
    const path folder = path(_sSessionPath) / name;
    // Creates one level only: a session folder that has vanished leads to an exception and is not
    // silently made again.
    if (!fs::exists(folder) && !fs::create_directory(folder))
        CONDUCTOR_THROW("Cannot create log path " + folder.string());
    return folder;
}

std::string OmbrelSurvey::buildCurrentDateName(const std::string& prefix) const
{
    // The clock is read on each call, so whoever needs the same name twice must keep the first
    // result, as the stereo calibration does.
    return prefix + conductor::isoBasic(conductor::localNow());
}

OmbrelSurvey::path OmbrelSurvey::getSensorBaseFilePath(unsigned short camera)
{
    // Camera 0 gets the first extension, any other number the second.
    return path(_sSessionPath) / g_surveySensorDirName /
           (buildCurrentDateName(g_sensorBaseFilePrefix) +
            (camera == 0 ? g_cam0BaseFileExt : g_cam1BaseFileExt));
}

OmbrelSurvey::path OmbrelSurvey::getSensorCfgFilePath()
{
    return path(_sSessionPath) / g_surveySensorDirName /
           (buildCurrentDateName(g_sensorBaseFilePrefix) + g_sensorCfgFileExt);
}

OmbrelSurvey::path OmbrelSurvey::getCfgFilePath()
{
    return path(_sSessionPath) / g_configDirName / (buildCurrentDateName(g_cfgFilePrefix) + g_cfgFileExt);
}

std::string OmbrelSurvey::getDetectionDirPath()
{
    // Tested here because createItemLogPath() would raise; the caller gets an empty string
    // instead.
    if (_sSessionPath.empty() && _sDataFolder.empty()) {
        LOG4CPLUS_WARN(conductorLogger(), "No session: no folder for the detection's images");
        return std::string();
    }
    return createItemLogPath(g_itemDirNames[DETECTION]).string();
}

std::string OmbrelSurvey::getStereoCalibFilePath()
{
    // The dated name is made once and shared with getStereoCalibCamFilePath(), whichever is called
    // first. The rig file and the camera files thus land in one folder even if the clock moves on
    // between the calls.
    if (_sItemDirs[STEREO_CALIBRATION].empty())
        _sItemDirs[STEREO_CALIBRATION] = buildCurrentDateName(g_itemDirNames[STEREO_CALIBRATION]);
    return (createItemLogPath(_sItemDirs[STEREO_CALIBRATION]) / "ComputedTx.rig").string();
}

std::string OmbrelSurvey::getStereoCalibCamFilePath(unsigned char camera)
{
    if (_sItemDirs[STEREO_CALIBRATION].empty())
        _sItemDirs[STEREO_CALIBRATION] = buildCurrentDateName(g_itemDirNames[STEREO_CALIBRATION]);
    // Camera 1 gives "ComputedCam1.cam".
    return (createItemLogPath(_sItemDirs[STEREO_CALIBRATION]) /
            ("ComputedCam" + std::to_string(static_cast<unsigned>(camera)) + ".cam"))
        .string();
}

std::string OmbrelSurvey::getTipDBFileName()
{
    const std::string date = conductor::isoBasic(conductor::localNow());
    const path folder = path(_sSessionPath) / g_styliiDirName;
    path candidate = folder / (g_tipDBFilePrefix + date + g_tipDBFileExt);
    // Copies asked for under the same time stamp get the suffixes _1, _2 and so on until a name is
    // free. The file is not created here, so the caller must write it before asking for the next
    // name.
    for (unsigned long n = 1; fs::exists(candidate); ++n)
        candidate = folder / (g_tipDBFilePrefix + date + "_" + std::to_string(n) + g_tipDBFileExt);
    return candidate.string();
}

bool OmbrelSurvey::isSensorWarm(double& temperature0, double& temperature1,
                                unsigned int& status) const
{
    // Written as a negated comparison so that NaN counts as not warm, like the initial -1. The
    // caller's variables then stay untouched.
    if (!(_fWarmTemperature0 > 0)) return false;
    temperature0 = _fWarmTemperature0;
    temperature1 = _fWarmTemperature1;
    status = _nWarmStatus;
    return true;
}
