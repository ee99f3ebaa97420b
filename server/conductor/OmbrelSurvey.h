#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>

#include "comm/doortalk/OAData.h"
#include "platform/pixops/ICompressionMode.h"

namespace log4cplus {
class Logger;
}

class ImageSample;
class SurveySettings;

namespace boost {
namespace posix_time {
class ptime;
}
}  // namespace boost

namespace log4cplus {
class Layout;
}

// The server's session log service: the session folder under the survey
// root, the main log and the console, the dated paths of the session's files,
// the module loggers and their levels, the item logs and the acquisition
// images. One instance per process (getInstance); every call comes from the
// server's main thread.
class OmbrelSurvey {
public:
    enum LogItem {
        TEMPERATURE = 0,
        RB_TARGET_POSITION = 1,
        PROBE_STATS = 2,
        TIP_CALIBRATION = 3,
        STEREO_CALIBRATION = 4,
        DETECTION = 5,
        IMAGES = 6,
    };
    enum LogSubItem { DATA = 0, STATUS = 1 };

    using path = boost::filesystem::path;

    // Created on first use, destroyed at exit; after that, "Dead Reference
    // Detected" (std::logic_error).
    static OmbrelSurvey& getInstance();

    // Public for the singleton holder; the server uses getInstance.
    OmbrelSurvey();
    // Writes the last-date file of the session.
    ~OmbrelSurvey();
    OmbrelSurvey(const OmbrelSurvey&) = delete;
    OmbrelSurvey& operator=(const OmbrelSurvey&) = delete;

    // Chooses or creates the session, opens the main log and the console; a
    // missing root is created with its parents. False, with an ERROR line on
    // the console, when the root cannot be made a folder.
    bool init(const std::string& rootPath, const SurveySettings& settings);
    // The folder that holds the item folders ("rbLocalization", ...) while no
    // session exists (the server's data folder). Without session and data
    // folder the detection has no image folder and item logs raise.
    void setDataFolder(const std::string& folder) { _sDataFolder = folder; }

    path getSensorBaseFilePath(unsigned short camera);
    path getSensorCfgFilePath();
    path getCfgFilePath();
    std::string getDetectionDirPath();
    std::string getStereoCalibFilePath();
    std::string getStereoCalibCamFilePath(unsigned char camera);
    std::string getTipDBFileName();
    bool isSensorWarm(double& temperature0, double& temperature1, unsigned int& status) const;

    std::string getRootPath() const { return _sRootPath; }
    std::string getSessionPath() const { return _sSessionPath; }
    std::string getLogFilePath() const { return _sLogFilePath; }

    // Module loggers.
    bool addLogModule(const std::string& name, OAData::LogLevels level);
    bool setModLevel(const std::string& name, OAData::LogLevels level);
    bool isDiagnosticAllowed(const std::string& name);
    std::string getLoggerName(LogItem item);
    std::string getLoggerName(LogItem item, LogSubItem sub);
    // Whether an event of the logger of that name reaches an appender: a
    // sub-log with its file and console off reaches none.
    static bool hasOutput(const std::string& loggerName);
    static bool hasOutput(const log4cplus::Logger& logger);
    void setLogLevel(LogItem item, LogSubItem sub, OAData::LogLevels level);
    void enableLog(LogItem item, LogSubItem sub, bool file, bool console);
    bool isLogEnabled(LogItem item, LogSubItem sub, bool file, bool console) const;

    // Item logs.
    void startItemLog(LogItem item);
    void stopItemLog(LogItem item);
    bool isItemLogStarted(LogItem item) const;
    path getLogFilePath(LogItem item, LogSubItem sub);

    // Acquisition images.
    void addAcqData(const ImageSample& image0, const ImageSample& image1, long elapsed);
    bool getNextImagePath(std::string& path0, std::string& path1, const std::string& suffix0,
                          const std::string& suffix1);
    void setImageCompressionMode(ICompressionMode mode);
    int getImageCount() const;

    // Warm-up data of the session.
    bool writeWarmData(double temperature0, double temperature1, unsigned int status);
    bool readWarmData(double& temperature0, double& temperature1, unsigned int& status);

protected:
    bool createSession();
    // The console appender ("Console", WARN and above) on the root logger, once.
    static void addConsole();
    // The session folder, else the data folder; raises without either.
    path logFolder() const;
    path createItemLogPath(const std::string& name) const;
    std::string buildCurrentDateName(const std::string& prefix) const;

    void defSession(const SurveySettings& settings);
    bool writeLastDate(const path& folder, boost::posix_time::ptime time);
    bool writeLastDate();
    boost::posix_time::ptime readLastDate(const path& folder);

    int getLoggerLevelIdx(LogItem item, LogSubItem sub) const;
    void setLoggerInstanceLevel(std::string name, OAData::LogLevels level);
    void stopLoggerInstance(std::string name);
    void defLoggerInstance(std::string name, path file, bool fileOn, bool consoleOn, bool rolling,
                           bool messageOnly, unsigned int maxSizeMb, unsigned int backups);
    void logHeader(LogItem item, LogSubItem sub);

    bool createImagesPaths();

private:
    static constexpr int kItemCount = 7;
    static constexpr int kLoggerCount = 9;

    // Deletes the session folders past the limits, never the one in use.
    void pruneSession(const path& folder);

    std::string _sRootPath;
    std::string _sSessionPath;
    std::string _sDataFolder;
    std::string _sImagesPath0;
    std::string _sImagesPath1;
    int _nImageCount = 0;
    std::string _sLogFilePath;
    std::map<std::string, OAData::LogLevels> _logModules;
    std::unique_ptr<log4cplus::Layout> _pLayout;
    std::array<OAData::LogLevels, kLoggerCount> _nItemLevels;
    double _fWarmTemperature0 = -1;
    double _fWarmTemperature1 = -1;
    unsigned int _nWarmStatus = 0;
    std::array<bool, kItemCount> _itemStarted{};
    std::array<std::string, kItemCount> _sItemDirs;
    std::array<std::array<bool, kItemCount>, 2> _fileEnabled;
    std::array<std::array<bool, kItemCount>, 2> _consoleEnabled;
    ICompressionMode _compressionMode = ICM_Deflate;
    bool _bNoTemperatureLogged = false;
};
