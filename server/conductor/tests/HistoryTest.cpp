#include "server/conductor/HistoryUseLog.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <cstdlib>

#include "server/conductor/tests/SurveyFixture.h"

using namespace surveytest;
using testsupport::readFile;

namespace {

std::string historyFile(const testsupport::TempDir& dir) { return dir / "historyUse.csv"; }

}  // namespace

TEST(HistoryUseEntryTest, StartAndStopArePadded)
{
    EXPECT_EQ(conductor::useHistoryEntry(";Start;", "V1.1"),
              "Brevd          ;Start;        V1.1");
    EXPECT_EQ(conductor::useHistoryEntry(";Stop;"), "Brevd          ;Stop;         ");
}

// Two runs append to one file; each line carries the wall time. StopLog
// shuts the whole logging library down, so it runs in a child process.
TEST(HistoryUseLogTest, RunsAppendAndStopSilencesEveryLogger)
{
    // The child runs the test anew in a fresh process (log4cplus has threads).
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    static testsupport::TempDir dir("history");
    useParisTime();
    EXPECT_EXIT(
        {
            timekeep::ManualClock processClock;
            timekeep::FixedWallTime at(referenceTime());
            log4cplus::Logger other = log4cplus::Logger::getInstance("HistoryOther");
            HistoryUseLog& history = HistoryUseLog::getInstance();
            history.StartLog(dir.path.string());
            history.Info(conductor::useHistoryEntry(";Start;", "V1"));
            history.Info("a;b");
            log4cplus::Logger::getInstance("HistoryUse").removeAllAppenders();
            history.StartLog(dir.path.string());
            history.Info(conductor::useHistoryEntry(";Stop;"));
            history.StopLog();
            history.Info("after stop");
            LOG4CPLUS_ERROR(other, "after stop");
            const std::string text = readFile(historyFile(dir));
            const bool ok = text ==
                            "08/02/2010;14:30:05;Brevd          ;Start;        V1\n"
                            "08/02/2010;14:30:05;a;b\n"
                            "08/02/2010;14:30:05;Brevd          ;Stop;         \n";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
