#include "server/conductor/tests/SurveyFixture.h"

#include <log4cplus/loggingmacros.h>

using namespace surveytest;
using testsupport::LogCapture;
using testsupport::readFile;
using std::chrono::hours;
using std::chrono::minutes;

namespace {

const std::string kNowName = "session_20100208T143005";

}  // namespace

TEST_F(SurveyTest, EmptyRootGetsNewSessionWithItsFolders)
{
    TestSurvey& survey = start();
    EXPECT_EQ(survey.getSessionPath(), (root.path / kNowName).string());
    for (const char* sub : {"stylii", "sensor", "config"})
        EXPECT_TRUE(fs::is_directory(root.path / kNowName / sub)) << sub;
    double t0 = 0, t1 = 0;
    unsigned status = 7;
    EXPECT_FALSE(survey.isSensorWarm(t0, t1, status));
    EXPECT_EQ(status, 7u);
}

// A missing root is created with its parents and gets its session; a root
// that cannot be a folder gives false and an ERROR line, on the console too.
TEST_F(SurveyTest, MissingRootIsCreatedWithItsParentsOtherwiseFalseIsSaid)
{
    const fs::path missing = root.path / "data" / "log";
    fs::remove_all(root.path / "data");
    {
        OmbrelSurvey created;
        EXPECT_TRUE(created.init(missing.string(), settings()));
        logFiles.push_back(created.getLogFilePath());
        EXPECT_TRUE(fs::is_directory(missing / kNowName / "stylii"));
        EXPECT_TRUE(fs::exists(created.getLogFilePath()));
    }
    log4cplus::Logger::getRoot().removeAppender("Console");
    testsupport::writeFile(root / "file", "x");
    for (const fs::path& bad : {root.path / "file", root.path / "file" / "log", fs::path()}) {
        SCOPED_TRACE(bad.string());
        OmbrelSurvey refused;
        LogCapture log("Conductor");
        EXPECT_FALSE(refused.init(bad.string(), settings()));
        EXPECT_TRUE(log.contains("Cannot create the survey folder '" + bad.string() + "'"));
        EXPECT_TRUE(log.contains("without session logs and usage history"));
        EXPECT_TRUE(log4cplus::Logger::getRoot().getAppender("Console"));
        EXPECT_TRUE(refused.getSessionPath().empty());
    }
}

// Without a session, item folders go under the data folder, or nowhere
// without one: never into the working directory.
TEST_F(SurveyTest, WithoutASessionItemFoldersGoUnderTheDataFolder)
{
    testsupport::TempDir work("survey-cwd"), data("survey-data");
    testsupport::WorkingDir inWork(work.path);
    {
        OmbrelSurvey none;
        EXPECT_EQ(none.getDetectionDirPath(), "");
        EXPECT_THROW(none.getLogFilePath(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS), Error);
    }
    OmbrelSurvey failed;
    testsupport::writeFile(root / "file", "x");
    EXPECT_FALSE(failed.init(root / "file", settings()));
    failed.setDataFolder(data.path.string());
    EXPECT_EQ(failed.getDetectionDirPath(), (data.path / "rbLocalization").string());
    EXPECT_TRUE(fs::is_directory(data.path / "rbLocalization"));
    EXPECT_EQ(failed.getLogFilePath(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS),
              data.path / "rbLocalization" / "detectionStatus.log");
    EXPECT_EQ(failed.getLogFilePath(OmbrelSurvey::TEMPERATURE, OmbrelSurvey::DATA),
              data.path / "temperature.csv");
    EXPECT_TRUE(failed.writeWarmData(30.5, 31.5, 2));
    double t0 = 0, t1 = 0;
    unsigned status = 0;
    EXPECT_TRUE(failed.readWarmData(t0, t1, status));
    EXPECT_EQ(t1, 31.5);
    EXPECT_TRUE(fs::is_empty(work.path));
}

// A start within the limit continues the session and reports the warm-up
// values written before the exit; beyond it a new session starts cold.
TEST_F(SurveyTest, RestartContinuesWithinTheLimitOnly)
{
    struct Case {
        int minutesLater;
        bool continued;
    };
    for (const Case c : {Case{3, true}, Case{6, false}}) {
        SCOPED_TRACE(c.minutesLater);
        fs::remove_all(root.path);
        fs::create_directories(root.path);
        setTime(referenceTime());
        TestSurvey& first = start();
        EXPECT_TRUE(first.writeWarmData(31.5, 32.25, 2));
        endRun();
        EXPECT_TRUE(fs::exists(root.path / kNowName / "lastKnown.log"));

        setTime(referenceTime() + minutes(c.minutesLater));
        TestSurvey& second = start();
        double t0 = -5, t1 = -5;
        unsigned status = 9;
        if (c.continued) {
            EXPECT_EQ(second.getSessionPath(), (root.path / kNowName).string());
            EXPECT_FALSE(fs::exists(root.path / kNowName / "lastKnown.log"));
            ASSERT_TRUE(second.isSensorWarm(t0, t1, status));
            EXPECT_EQ(t0, 31.5);
            EXPECT_EQ(t1, 32.25);
            EXPECT_EQ(status, 2u);
        } else {
            EXPECT_EQ(second.getSessionPath(), (root.path / "session_20100208T143605").string());
            EXPECT_FALSE(second.isSensorWarm(t0, t1, status));
            EXPECT_EQ(sessionNames().size(), 2u);
        }
        endRun();
    }
}

TEST_F(SurveyTest, CorruptWarmFileIsLoggedAndNotUsed)
{
    addSession(kNowName, referenceTime() - minutes(1));
    testsupport::writeFile((root.path / kNowName / "dataWarm.log").string(), "garbage");
    LogCapture log("Conductor");
    TestSurvey& survey = start();
    EXPECT_EQ(survey.getSessionPath(), (root.path / kNowName).string());
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Could not read warm data "));
    double t0 = 0, t1 = 0;
    unsigned status = 0;
    EXPECT_FALSE(survey.isSensorWarm(t0, t1, status));
}

// Kept sessions beyond the maximum go oldest first; the continued one counts.
TEST_F(SurveyTest, PrunesToTheMaximumSessionCount)
{
    for (bool continueNewest : {true, false}) {
        SCOPED_TRACE(continueNewest);
        fs::remove_all(root.path);
        fs::create_directories(root.path);
        for (int i = 0; i < 12; ++i) {
            const auto at = referenceTime() - hours(12 - i) - minutes(continueNewest ? 0 : 10);
            addSession("session_201002" + std::to_string(10 + i) + "T000000", at);
        }
        if (continueNewest) {
            // The newest was used a minute ago.
            TestSurvey writer;
            writer.writeLastDate(root.path / "session_20100221T000000",
                                 localPtime(referenceTime() - minutes(1)));
        }
        start(settings(10));
        const std::vector<std::string> names = sessionNames();
        EXPECT_EQ(names.size(), continueNewest ? 10u : 11u);
        EXPECT_FALSE(fs::exists(root.path / "session_20100210T000000"));
        EXPECT_FALSE(fs::exists(root.path / "session_20100211T000000"));
        EXPECT_TRUE(fs::exists(root.path / "session_20100212T000000"));
        endRun();
    }
}

TEST_F(SurveyTest, SessionsOlderThanTheDayLimitAreDeleted)
{
    addSession("session_20100109T120000", localTime(2010, 1, 9, 12, 0, 0));   // 30 days
    addSession("session_20100108T120000", localTime(2010, 1, 8, 12, 0, 0));   // 31 days
    start();
    EXPECT_TRUE(fs::exists(root.path / "session_20100109T120000"));
    EXPECT_FALSE(fs::exists(root.path / "session_20100108T120000"));
}

TEST_F(SurveyTest, FolderWithoutLastDateTakesItsNewestEntry)
{
    const fs::path folder = root.path / "session_20100208T100000";
    fs::create_directories(folder / "sensor");
    testsupport::writeFile((folder / "a.log").string(), "x");
    setModified(folder / "sensor", referenceTime() - hours(3));
    setModified(folder / "a.log", referenceTime() - minutes(2));
    TestSurvey probe;
    EXPECT_EQ(probe.readLastDate(folder), localPtime(referenceTime() - minutes(2)));
    EXPECT_TRUE(fs::exists(folder / "lastKnown.log"));
    fs::remove(folder / "lastKnown.log");
    EXPECT_EQ(start().getSessionPath(), folder.string());
    EXPECT_FALSE(fs::exists(folder / "lastKnown.log"));
}

// An empty folder is written "not-a-date-time", never expires, and listed
// last makes the start create a new session. A capital S is no session.
TEST_F(SurveyTest, EmptySessionAndOtherNames)
{
    addSession("session_20100208T142900", referenceTime() - minutes(1));
    fs::create_directories(root.path / "session_zzz");
    fs::create_directories(root.path / "Session_20100208T143000");
    TestSurvey& survey = start();
    EXPECT_EQ(survey.getSessionPath(), (root.path / kNowName).string());
    EXPECT_THAT(readFile((root.path / "session_zzz" / "lastKnown.log").string()),
                ::testing::HasSubstr("<lastDateString>not-a-date-time</lastDateString>"));
    EXPECT_FALSE(fs::exists(root.path / "Session_20100208T143000" / "lastKnown.log"));
    EXPECT_EQ(survey.readLastDate(root.path / "session_zzz"), pt::ptime(pt::not_a_date_time));
}

// The session in use is never pruned, and only folders named as the service
// names them are deleted; links are not followed.
TEST_F(SurveyTest, PruningSparesSessionInUseAndForeignFolders)
{
    const fs::path used = addSession("session_20100208T142000", referenceTime() - minutes(1));
    addSession("session_20100207T142000", referenceTime() - hours(24));
    addSession("session_notes", referenceTime() - hours(30));
    testsupport::TempDir outside("survey-outside");
    testsupport::writeFile(outside / "keep.txt", "keep");
    setModified(outside / "keep.txt", referenceTime() - hours(40));
    fs::create_directory_symlink(outside.path, root.path / "session_20100101T000000");

    LogCapture log("Conductor");
    TestSurvey& survey = start(settings(0));
    EXPECT_EQ(survey.getSessionPath(), used.string());
    EXPECT_TRUE(fs::is_directory(used));
    EXPECT_FALSE(fs::exists(root.path / "session_20100207T142000"));
    EXPECT_TRUE(fs::is_directory(root.path / "session_notes"));
    EXPECT_TRUE(fs::is_symlink(root.path / "session_20100101T000000"));
    EXPECT_EQ(readFile(outside / "keep.txt"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path), fs::directory_iterator()), 1);
    EXPECT_TRUE(log.contains("Session folder not pruned : "));
}

TEST_F(SurveyTest, MainLogAndDatedPaths)
{
    TestSurvey& survey = start();
    const fs::path session = root.path / kNowName;
    EXPECT_EQ(survey.getLogFilePath(), (session / "brevon_20100208T143005.log").string());
    const std::string log = readFile(survey.getLogFilePath());
    EXPECT_THAT(log, ::testing::ContainsRegex(
                         "^[0-9]+ \\[[0-9]+\\] INFO Conductor <> - Start OmbrelApp Session\n$"));

    EXPECT_EQ(survey.getSensorBaseFilePath(0), session / "sensor" / "base_20100208T143005.ic0");
    EXPECT_EQ(survey.getSensorBaseFilePath(3), session / "sensor" / "base_20100208T143005.ic1");
    EXPECT_EQ(survey.getSensorCfgFilePath(), session / "sensor" / "base_20100208T143005.bcfg");
    EXPECT_EQ(survey.getCfgFilePath(), session / "config" / "cfg_20100208T143005.ini");
    EXPECT_EQ(survey.getDetectionDirPath(), (session / "rbLocalization").string());

    const std::string tipDB = (session / "stylii" / "tipDB_20100208T143005.db").string();
    EXPECT_EQ(survey.getTipDBFileName(), tipDB);
    testsupport::writeFile(tipDB, "");
    const std::string next = survey.getTipDBFileName();
    EXPECT_THAT(next, ::testing::MatchesRegex(".*/tipDB_20100208T143005_[0-9]+\\.db"));
    EXPECT_FALSE(fs::exists(next));
}

// A second init of one service (a new root) logs into its new session.
TEST_F(SurveyTest, SecondInitLogsIntoTheNewSession)
{
    TestSurvey& survey = start();
    const std::string firstLog = survey.getLogFilePath();
    testsupport::TempDir other("survey-other");
    ASSERT_TRUE(survey.init(other.path.string(), settings()));
    logFiles.push_back(survey.getLogFilePath());
    ASSERT_NE(survey.getLogFilePath(), firstLog);
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance("Conductor"), "after the second init");
    EXPECT_THAT(readFile(survey.getLogFilePath()),
                ::testing::HasSubstr("WARN Conductor <> - after the second init\n"));
}

TEST_F(SurveyTest, WriteLastDateIntoMissingFolderLogs)
{
    LogCapture log("Conductor");
    TestSurvey survey;
    EXPECT_FALSE(survey.writeLastDate(root.path / "none", localPtime(referenceTime())));
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "Could not write Last Date 2010-Feb-08 14:30:05"));
}

TEST(SurveySingletonTest, OneInstance)
{
    EXPECT_EQ(&OmbrelSurvey::getInstance(), &OmbrelSurvey::getInstance());
}

// A continued session without warm-up file: no warm-up values and no log line.
TEST_F(SurveyTest, MissingWarmFileIsQuiet)
{
    addSession(kNowName, referenceTime() - minutes(1));
    TestSurvey& survey = start();
    ASSERT_EQ(survey.getSessionPath(), (root.path / kNowName).string());
    ASSERT_FALSE(fs::exists(root.path / kNowName / "dataWarm.log"));
    LogCapture log("Conductor");
    double t0 = 7, t1 = 7;
    unsigned status = 7;
    EXPECT_FALSE(survey.readWarmData(t0, t1, status));
    EXPECT_TRUE(log.events().empty());
    EXPECT_FALSE(survey.isSensorWarm(t0, t1, status));
    EXPECT_EQ(t0, 7);
}
