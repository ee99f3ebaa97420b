#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <log4cplus/appender.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <iostream>
#include <sstream>

#include "server/conductor/ConsoleOut.h"
#include "server/conductor/tests/SurveyFixture.h"

using namespace surveytest;
using testsupport::LogCapture;
using testsupport::raises;
using testsupport::readFile;

namespace {

log4cplus::LogLevel levelOf(const char* name)
{
    return log4cplus::Logger::getInstance(name).getLogLevel();
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream is(text);
    for (std::string line; std::getline(is, line);) lines.push_back(line);
    return lines;
}

const fs::path kSession = "session_20100208T143005";

}  // namespace

TEST_F(SurveyTest, ConductorModuleSetsCompanionsAndConsole)
{
    TestSurvey& survey = start();
    ASSERT_TRUE(survey.addLogModule("Conductor", OAData::LOG_DEBUG));
    for (const char* name : {"Conductor", "OmbrelProbe", "Analyzer", "Backbone", "PictureScope",
                             "OmbrelControl", "Lumiscene"})
        EXPECT_EQ(levelOf(name), log4cplus::DEBUG_LOG_LEVEL) << name;
    EXPECT_EQ(log4cplus::Logger::getRoot().getAppender("Console")->getThreshold(),
              log4cplus::DEBUG_LOG_LEVEL);

    struct Case {
        int level;
        log4cplus::LogLevel expected;
    };
    for (const Case c : {Case{0, log4cplus::OFF_LOG_LEVEL}, Case{1, log4cplus::FATAL_LOG_LEVEL},
                         Case{3, log4cplus::WARN_LOG_LEVEL}, Case{6, log4cplus::TRACE_LOG_LEVEL},
                         Case{7, log4cplus::OFF_LOG_LEVEL}}) {
        survey.setModLevel("Conductor", static_cast<OAData::LogLevels>(c.level));
        EXPECT_EQ(levelOf("Conductor"), c.expected) << c.level;
    }
}

TEST_F(SurveyTest, ModuleLevelsNeedRegistrationAndTakeAlternativeNames)
{
    TestSurvey& survey = start();
    log4cplus::Logger::getInstance("SomeLib");
    EXPECT_FALSE(survey.setModLevel("SomeLib", OAData::LOG_DEBUG));
    EXPECT_NE(levelOf("SomeLib"), log4cplus::DEBUG_LOG_LEVEL);
    // The module registered by one name, its logger known by the other (the
    // acquisition library, loaded with this one, made "GrabMaster").
    ASSERT_TRUE(log4cplus::Logger::exists("GrabMaster"));
    // A logger is never removed: the first run of this test in the process
    // made it (--gtest_repeat).
    if (log4cplus::Logger::exists("StereoSensor"))
        GTEST_SKIP() << "the StereoSensor logger exists already in this process";
    EXPECT_TRUE(survey.addLogModule("StereoSensor", OAData::LOG_DEBUG));
    EXPECT_EQ(levelOf("GrabMaster"), log4cplus::DEBUG_LOG_LEVEL);
    // Once its own logger exists, the module's name leads, companions too.
    log4cplus::Logger::getInstance("StereoSensor");
    EXPECT_TRUE(survey.setModLevel("StereoSensor", OAData::LOG_TRACE));
    for (const char* name : {"StereoSensor", "StereoSensor.Config", "StereoSensor.Stream"})
        EXPECT_EQ(levelOf(name), log4cplus::TRACE_LOG_LEVEL) << name;
    EXPECT_EQ(levelOf("GrabMaster"), log4cplus::DEBUG_LOG_LEVEL);
    EXPECT_FALSE(survey.addLogModule("NoSuchLogger", OAData::LOG_DEBUG));
}

TEST_F(SurveyTest, LoggerNamesAndIndexes)
{
    TestSurvey& survey = start();
    EXPECT_EQ(survey.getLoggerName(OmbrelSurvey::PROBE_STATS), "WandGen2.Stats");
    EXPECT_EQ(survey.getLoggerName(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS),
              "Ombrel.Processing.Detection.Status");
    EXPECT_EQ(survey.getLoggerLevelIdx(OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::DATA), 3);
    EXPECT_TRUE(raises([&] { survey.getLoggerName(OmbrelSurvey::DETECTION); },
                       "Bad simple logger required 5"));
    EXPECT_TRUE(raises([&] { survey.getLoggerName(OmbrelSurvey::TEMPERATURE, OmbrelSurvey::DATA); },
                       "Bad sub logger required 0"));
    EXPECT_THROW(survey.isItemLogStarted(static_cast<OmbrelSurvey::LogItem>(7)), std::out_of_range);
    EXPECT_THROW(survey.enableLog(static_cast<OmbrelSurvey::LogItem>(7), OmbrelSurvey::DATA, true,
                                  true),
                 std::out_of_range);
    EXPECT_FALSE(survey.isLogEnabled(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS, false, true));
    EXPECT_TRUE(survey.isLogEnabled(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS, true, true));
    EXPECT_TRUE(survey.getLogFilePath(OmbrelSurvey::IMAGES, OmbrelSurvey::DATA).empty());
}

// Default switches: only the status file, echoed on the console.
TEST_F(SurveyTest, DetectionLogWithDefaultSwitches)
{
    TestSurvey& survey = start();
    survey.setLogLevel(OmbrelSurvey::DETECTION, OmbrelSurvey::STATUS, OAData::LOG_TRACE);
    survey.startItemLog(OmbrelSurvey::DETECTION);
    EXPECT_EQ(levelOf("Ombrel.Processing.Detection.Status"), log4cplus::TRACE_LOG_LEVEL);
    ::testing::internal::CaptureStdout();
    LOG4CPLUS_WARN(log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Status"),
                   "frame 1 ok");
    const std::string console = ::testing::internal::GetCapturedStdout();
    const fs::path folder = root.path / kSession / "rbLocalization";
    EXPECT_FALSE(fs::exists(folder / "detectionData.log"));
    EXPECT_EQ(readFile((folder / "detectionStatus.log").string()), "frame 1 ok\n");
    EXPECT_EQ(console, "WARN - frame 1 ok\n");
}

// The header: 49 padded columns; each enableLog with the file on writes it
// again through the one appender.
TEST_F(SurveyTest, DetectionDataHeader)
{
    TestSurvey& survey = start();
    survey.startItemLog(OmbrelSurvey::DETECTION);
    survey.enableLog(OmbrelSurvey::DETECTION, OmbrelSurvey::DATA, true, false);
    survey.enableLog(OmbrelSurvey::DETECTION, OmbrelSurvey::DATA, true, false);
    const std::string file =
        (root.path / kSession / "rbLocalization" / "detectionData.log").string();
    const std::vector<std::string> lines = linesOf(readFile(file));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], lines[1]);
    const std::string stamp = "08/02/2010 14:30:05.000;";
    ASSERT_EQ(lines[0].compare(0, stamp.size(), stamp), 0) << lines[0];
    std::vector<std::string> fields;
    std::istringstream is(lines[0].substr(stamp.size()));
    for (std::string f; std::getline(is, f, ';');) fields.push_back(f);
    ASSERT_EQ(fields.size(), 49u);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::size_t width = i == 5 ? 16 : (i == 30 || i == 31) ? 6 : 15;
        EXPECT_EQ(fields[i].size(), std::max(width, fields[i].find_last_not_of(' ') + 1)) << i;
    }
    EXPECT_EQ(fields[0], "AcquiId        ");
    EXPECT_EQ(fields[5], "Detection status");
    EXPECT_EQ(fields[30], "Temp0 ");
    EXPECT_EQ(fields[48], "Pose Pos Z     ");
    const auto appenders =
        log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data").getAllAppenders();
    EXPECT_EQ(appenders.size(), 1u);
}

// The first init has no console to replace; a detection data log whose file
// and console are off gets no header; a tip calibration without its files
// shares none with the detection logs. None of it makes the logging library
// complain on stderr (it says "no appenders" once per process: hence a
// process of its own).
TEST_F(SurveyTest, StartUpLeavesTheLoggingLibraryQuiet)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(
        {
            ASSERT_FALSE(log4cplus::Logger::getRoot().getAppender("Console"));
            ::testing::internal::CaptureStderr();
            TestSurvey& survey = start();
            survey.startItemLog(OmbrelSurvey::DETECTION);
            survey.startItemLog(OmbrelSurvey::TIP_CALIBRATION);
            survey.stopItemLog(OmbrelSurvey::TIP_CALIBRATION);
            const std::string complaints = ::testing::internal::GetCapturedStderr();
            std::cerr << complaints;
            const bool quiet = complaints.find("log4cplus") == std::string::npos;
            std::exit(::testing::Test::HasFailure() || !quiet ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SurveyTest, TipCalibrationStartedTwiceAndDetectionShare)
{
    TestSurvey& survey = start();
    survey.enableLog(OmbrelSurvey::TIP_CALIBRATION, OmbrelSurvey::DATA, true, false);
    survey.startItemLog(OmbrelSurvey::TIP_CALIBRATION);
    LogCapture log("Conductor");
    survey.startItemLog(OmbrelSurvey::TIP_CALIBRATION);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "logger already started 3"));
    log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data")
        .setLogLevel(log4cplus::INFO_LOG_LEVEL);
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data"), "det");
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance("Analyzer.LinearPivotCalibration.Data"), "tip");
    const fs::path folder = root.path / kSession / "tipsCalibration_20100208T143005";
    EXPECT_EQ(readFile((folder / "pivotCalibData.dat").string()), "det\ntip\n");
    survey.stopItemLog(OmbrelSurvey::TIP_CALIBRATION);
    EXPECT_TRUE(log4cplus::Logger::getInstance("Ombrel.Processing.Detection.Data")
                    .getAllAppenders()
                    .empty());
    survey.stopItemLog(OmbrelSurvey::TIP_CALIBRATION);
    EXPECT_TRUE(log.has(log4cplus::ERROR_LOG_LEVEL, "logger not started 3"));
}

TEST_F(SurveyTest, StereoCalibrationRestartGetsNewFolder)
{
    TestSurvey& survey = start();
    survey.startItemLog(OmbrelSurvey::STEREO_CALIBRATION);
    const std::string first = survey.getStereoCalibFilePath();
    setTime(now + std::chrono::seconds(3));
    EXPECT_EQ(survey.getStereoCalibCamFilePath(0),
              (fs::path(first).parent_path() / "ComputedCam0.cam").string());
    survey.stopItemLog(OmbrelSurvey::STEREO_CALIBRATION);
    survey.startItemLog(OmbrelSurvey::STEREO_CALIBRATION);
    const fs::path folder = root.path / kSession / "rigidTxCalibration_20100208T143008";
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(survey.getStereoCalibFilePath(), (folder / "ComputedTx.rig").string());
    EXPECT_EQ(fs::path(first).parent_path().filename(), "rigidTxCalibration_20100208T143005");
}

TEST_F(SurveyTest, TargetPositionsOnTheDesktopAndSimpleLogs)
{
    testsupport::TempDir desktop("desktop");
    ::setenv("XDG_DESKTOP_DIR", desktop.path.c_str(), 1);
    TestSurvey& survey = start();
    testsupport::writeFile(desktop / "rbTargetPosition.csv", "old\n");
    survey.startItemLog(OmbrelSurvey::RB_TARGET_POSITION);
    survey.startItemLog(OmbrelSurvey::TEMPERATURE);
    LOG4CPLUS_INFO(log4cplus::Logger::getInstance("Ombrel.rbTargetPosition"), "1 2");
    survey.stopItemLog(OmbrelSurvey::RB_TARGET_POSITION);
    ::unsetenv("XDG_DESKTOP_DIR");
    const std::vector<std::string> lines = linesOf(readFile(desktop / "rbTargetPosition.csv"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "08/02/2010 14:30:05.000 ;RbId           ;TargetId       ;X              ;"
                        "Y              ;Z              ;");
    EXPECT_THAT(lines[1], ::testing::EndsWith(" 1 2"));
    EXPECT_EQ(levelOf("Ombrel.rbTargetPosition"), log4cplus::OFF_LOG_LEVEL);
    EXPECT_TRUE(fs::exists(root.path / kSession / "temperature.csv"));
}

// The stereo calibration folder is made one level deep: without its session
// the file-system error reaches the caller and nothing is created.
TEST_F(SurveyTest, StereoCalibrationFolderWithoutSessionRaises)
{
    TestSurvey& survey = start();
    fs::remove_all(root.path / kSession);
    EXPECT_THROW(survey.getStereoCalibFilePath(), fs::filesystem_error);
    EXPECT_THROW(survey.getStereoCalibCamFilePath(1), fs::filesystem_error);
    EXPECT_FALSE(fs::exists(root.path / kSession));
}

// The server's console on a pipe or a socket that nobody reads: lines are
// lost, never waited for, and counted once there is room again; while the
// console window holds std::cout the lines go there.

namespace {

std::string readAllNow(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return text;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

struct ConsoleOn {
    explicit ConsoleOn(int fd) : console(new conductor::ConsoleOut(fd))
    {
        console->setLayout(std::make_unique<log4cplus::SimpleLayout>());
        logger.setAdditivity(false);
        logger.setLogLevel(log4cplus::INFO_LOG_LEVEL);
        logger.addAppender(console);
    }
    ~ConsoleOn() { logger.removeAllAppenders(); }
    conductor::ConsoleOut& out() { return static_cast<conductor::ConsoleOut&>(*console); }
    log4cplus::Logger logger = log4cplus::Logger::getInstance("ConsoleOutTest");
    log4cplus::SharedAppenderPtr console;
};

}  // namespace

TEST(ConsoleOut, AFullPipeOrSocketLosesLinesAndCountsThem)
{
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "socket" : "pipe");
        int fds[2];
        ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) : ::pipe(fds), 0);
        {
            ConsoleOn on(fds[1]);
            const std::string line(100, 'x');
            // Far more than a pipe or a socket buffer holds.
            for (int i = 0; i < 20000; ++i) on.logger.forcedLog(log4cplus::INFO_LOG_LEVEL, line);
            const std::size_t lost = on.out().dropped();
            EXPECT_GT(lost, 0u);
            const std::string queued = readAllNow(fds[0]);
            ASSERT_FALSE(queued.empty());
            // A pipe takes whole lines only.
            if (!socket) {
                EXPECT_EQ(queued.size() % (line.size() + 8), 0u);
            }
            EXPECT_EQ(queued.compare(0, 8 + line.size(), "INFO - " + line + "\n"), 0);

            on.logger.forcedLog(log4cplus::INFO_LOG_LEVEL, "after");
            EXPECT_EQ(on.out().dropped(), 0u);
            EXPECT_EQ(readAllNow(fds[0]), std::to_string(lost) +
                                           " console lines lost: the output was full\n"
                                           "INFO - after\n");
        }
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

TEST(ConsoleOut, TheConsoleWindowsStreamTakesTheLines)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        ConsoleOn on(fds[1]);
        std::ostringstream window;
        std::streambuf* saved = std::cout.rdbuf(window.rdbuf());
        on.logger.forcedLog(log4cplus::WARN_LOG_LEVEL, "to the window");
        std::cout.rdbuf(saved);
        on.logger.forcedLog(log4cplus::WARN_LOG_LEVEL, "to the output");
        EXPECT_EQ(window.str(), "WARN - to the window\n");
        EXPECT_EQ(readAllNow(fds[0]), "WARN - to the output\n");
    }
    ::close(fds[0]);
    ::close(fds[1]);
}
