#include "support/tracer/Tracer.h"

#include <log4cplus/logger.h>
#include <log4cplus/loglevel.h>

#include <regex>
#include <stdexcept>
#include <string>

using testsupport::LogCapture;

namespace {

const char* const kLogger = "TracerTest";

log4cplus::Logger logger() { return log4cplus::Logger::getInstance(kLogger); }

}  // namespace

// Below the trace level the tracer writes the opening and the closing line at
// its own level, without timings.
TEST(TracerTest, EntersAndLeavesAtItsLevel)
{
    LogCapture log(kLogger);
    const log4cplus::Logger l = logger();
    {
        Tracer t("Foo::bar(1, 2)", l, log4cplus::DEBUG_LOG_LEVEL);
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {log4cplus::DEBUG_LOG_LEVEL, "Entering Foo::bar(1, 2)."},
        {log4cplus::DEBUG_LOG_LEVEL, "Leaving Foo::bar(1, 2)"}};
    EXPECT_EQ(log.events(), expected);
}

// At the trace level the closing line carries the tick counts at entry and
// exit, their difference and the thread's processor times, in ms.
TEST(TracerTest, TraceLevelGivesTimings)
{
    LogCapture log(kLogger);
    const log4cplus::Logger l = logger();
    {
        Tracer t("Foo::baz()", l, log4cplus::TRACE_LOG_LEVEL);
        volatile double sink = 0.0;
        for (int k = 0; k < 200000; ++k) sink = sink + k;
    }
    ASSERT_EQ(log.events().size(), 2u);
    EXPECT_EQ(log.events()[0].second, "Entering Foo::baz().");
    const std::string& line = log.events()[1].second;
    EXPECT_EQ(log.events()[1].first, log4cplus::TRACE_LOG_LEVEL);
    const std::regex form(
        "Leaving Foo::baz\\(\\) entered at = ([0-9]+) ms; left at = ([0-9]+) ms; "
        "absolute duration = ([0-9]+) ms; kernel mode duration = ([0-9]+) ms; "
        "user mode duration = ([0-9]+) ms");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, form)) << line;
    const unsigned long long entered = std::stoull(m[1]), left = std::stoull(m[2]);
    EXPECT_LT(entered, 1ull << 32);
    EXPECT_LT(left, 1ull << 32);
    EXPECT_EQ(std::stoull(m[3]), (left - entered) & 0xFFFFFFFFull);
    // Thread times of a short scope: small, not wrapped around.
    EXPECT_LT(std::stoull(m[4]), 60000ull);
    EXPECT_LT(std::stoull(m[5]), 60000ull);
}

// An exception leaving the scope is named on the closing line, which goes out
// at the error level at least, even when the tracer's own level is disabled.
TEST(TracerTest, ExceptionIsReportedAtErrorLevel)
{
    struct Case {
        int level;
        int logged;
    };
    for (const Case c : {Case{log4cplus::DEBUG_LOG_LEVEL, log4cplus::ERROR_LOG_LEVEL},
                         Case{log4cplus::FATAL_LOG_LEVEL, log4cplus::FATAL_LOG_LEVEL}}) {
        LogCapture log(kLogger);
        const log4cplus::Logger l = logger();
        try {
            Tracer t("Foo::qux()", l, c.level);
            throw std::runtime_error("boom");
        } catch (const std::runtime_error&) {
        }
        ASSERT_EQ(log.events().size(), 2u);
        EXPECT_EQ(log.events()[1],
                  std::make_pair(c.logged, std::string("Leaving Foo::qux() because of exception.")));
    }
    LogCapture log(kLogger);
    log4cplus::Logger l = logger();
    l.setLogLevel(log4cplus::ERROR_LOG_LEVEL);
    try {
        Tracer t("Foo::quux()", l, log4cplus::DEBUG_LOG_LEVEL);
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    const std::vector<std::pair<int, std::string>> expected = {
        {log4cplus::ERROR_LOG_LEVEL, "Leaving Foo::quux() because of exception."}};
    EXPECT_EQ(log.events(), expected);
}

// A tracer made while another exception is already unwinding (in a
// destructor) does not take that exception for its own.
TEST(TracerTest, EarlierUnwindingIsNotItsOwn)
{
    LogCapture log(kLogger);
    const log4cplus::Logger l = logger();
    struct Cleanup {
        const log4cplus::Logger& l;
        ~Cleanup() { Tracer t("Cleanup", l, log4cplus::DEBUG_LOG_LEVEL); }
    };
    try {
        Cleanup c{l};
        throw std::runtime_error("boom");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(log.has(log4cplus::DEBUG_LOG_LEVEL, "Leaving Cleanup"));
}

// A disabled level writes nothing.
TEST(TracerTest, DisabledLevelIsSilent)
{
    LogCapture log(kLogger);
    log4cplus::Logger l = logger();
    l.setLogLevel(log4cplus::INFO_LOG_LEVEL);
    {
        Tracer t("Foo::bar()", l, log4cplus::TRACE_LOG_LEVEL);
    }
    EXPECT_TRUE(log.events().empty());
}

// The tracer keeps its own copy of the logger: a temporary one will do.
TEST(TracerTest, KeepsACopyOfTheLogger)
{
    LogCapture log(kLogger);
    {
        Tracer t("Foo::tmp()", log4cplus::Logger::getInstance(kLogger), log4cplus::DEBUG_LOG_LEVEL);
    }
    EXPECT_TRUE(log.has(log4cplus::DEBUG_LOG_LEVEL, "Leaving Foo::tmp()"));
}
