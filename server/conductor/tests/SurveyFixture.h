#pragma once

// Temporary survey roots at a fixed local time (TZ of Paris, written as a
// POSIX rule so that no zone database is needed).
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>

#include "platform/timekeep/Clock.h"
#include "platform/timekeep/WallClock.h"
#include "server/conductor/OmbrelSurvey.h"
#include "settings/SurveySettings.h"
#include "testing/TestSupport.h"

namespace surveytest {

namespace fs = boost::filesystem;
namespace pt = boost::posix_time;

// Exposes the protected steps the tests drive directly.
class TestSurvey : public OmbrelSurvey {
public:
    using OmbrelSurvey::getLoggerLevelIdx;
    using OmbrelSurvey::readLastDate;
    using OmbrelSurvey::writeLastDate;
};

inline void useParisTime()
{
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
}

// The wall time of a local time.
inline timekeep::WallTime localTime(int year, int month, int day, int hour, int minute,
                                    int second)
{
    useParisTime();
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(::mktime(&tm));
}

// 8 February 2010, 14:30:05 local time.
inline timekeep::WallTime referenceTime() { return localTime(2010, 2, 8, 14, 30, 5); }

inline void setModified(const fs::path& p, timekeep::WallTime at)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::chrono::system_clock::to_time_t(at);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, p.c_str(), times, 0);
}

inline pt::ptime localPtime(timekeep::WallTime at)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm tm{};
    ::localtime_r(&t, &tm);
    return pt::ptime_from_tm(tm);
}

// Detaches the main logs, the console and the item loggers' appenders that
// survey inits attached.
inline void releaseSurveyLogs(const std::vector<std::string>& logFiles)
{
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    for (const std::string& name : logFiles) root.removeAppender(name);
    root.removeAppender("Console");
    for (const char* name :
         {"Analyzer.Temperature.Resume", "Ombrel.rbTargetPosition", "WandGen2.Stats",
          "Analyzer.LinearPivotCalibration.Data", "Analyzer.LinearPivotCalibration.Status",
          "RodGauge.RodGaugeServer.2DData", "RodGauge.RodGaugeServer.CalibStatus",
          "Ombrel.Processing.Detection.Data", "Ombrel.Processing.Detection.Status"}) {
        log4cplus::Logger logger = log4cplus::Logger::getInstance(name);
        logger.removeAllAppenders();
        logger.setAdditivity(true);
        logger.setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
    }
}

// The process's survey service on a temporary root (at the current time), for
// code that reads the current session; its logs are detached after.
struct LiveSession {
    LiveSession()
    {
        OmbrelSurvey& survey = OmbrelSurvey::getInstance();
        EXPECT_TRUE(survey.init(root.path.string(), SurveySettings()));
        logFile = survey.getLogFilePath();
    }
    ~LiveSession() { releaseSurveyLogs({logFile}); }
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    testsupport::TempDir root{"live-survey"};
    std::string logFile;
};

class SurveyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useParisTime();
        setTime(referenceTime());
    }
    void TearDown() override
    {
        surveys.clear();
        clock.reset();
        releaseSurveyLogs(logFiles);
    }

    void setTime(timekeep::WallTime at)
    {
        now = at;
        clock.reset();
        clock.emplace(at);
    }

    SurveySettings settings(unsigned maxSessions = 10, unsigned minutes = 5, unsigned days = 30)
    {
        SurveySettings s;
        s._maxSessionCount = maxSessions;
        s._minutesTimeLimitBetweenSessions = minutes;
        s._daysLimitToKeepSessions = days;
        return s;
    }

    // A new service on the root, initialised; it lives until endRun.
    TestSurvey& start(const SurveySettings& s)
    {
        surveys.push_back(std::make_unique<TestSurvey>());
        TestSurvey& survey = *surveys.back();
        EXPECT_TRUE(survey.init(root.path.string(), s));
        logFiles.push_back(survey.getLogFilePath());
        return survey;
    }
    TestSurvey& start() { return start(settings()); }

    // The server exits: the last-date file is written at the current time.
    void endRun()
    {
        surveys.clear();
        log4cplus::Logger root = log4cplus::Logger::getRoot();
        for (const std::string& name : logFiles) root.removeAppender(name);
        root.removeAppender("Console");
    }

    // A session folder of the root last used at `at` (its last-date file).
    fs::path addSession(const std::string& name, timekeep::WallTime at)
    {
        const fs::path folder = root.path / name;
        fs::create_directories(folder);
        TestSurvey writer;
        EXPECT_TRUE(writer.writeLastDate(folder, localPtime(at)));
        return folder;
    }

    std::vector<std::string> sessionNames() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(root.path))
            if (e.path().filename().string().rfind("session_", 0) == 0)
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir root{"survey"};
    timekeep::WallTime now;
    // The fixed wall time moves on with the process clock: a manual one keeps
    // it at `now` until setTime.
    timekeep::ManualClock processClock;
    std::optional<timekeep::FixedWallTime> clock;
    std::vector<std::unique_ptr<TestSurvey>> surveys;
    std::vector<std::string> logFiles;
};

}  // namespace surveytest
