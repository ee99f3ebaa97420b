/*
 * Checks the text of an error, the log event it causes and the cases where none is caused. The
 * fixture hangs a capturing appender on a named logger, each test builds errors with that logger
 * or with null, and the recorded events are then counted and compared.
 */
#include "platform/mishap/Error.h"

#include <gtest/gtest.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <memory>
#include <vector>

namespace {

// Captures what reaches one logger.
class Capture : public log4cplus::Appender {
public:
    // log4cplus appenders call destructorImpl from the derived destructor, so that close still
    // reaches this class.
    ~Capture() override { destructorImpl(); }
    void close() override {}
    std::vector<std::pair<int, std::string>> events;

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& e) override
    {
        events.emplace_back(e.getLogLevel(), e.getMessage());
    }
};

struct ErrorTest : ::testing::Test {
    log4cplus::Logger logger = log4cplus::Logger::getInstance("MishapTest");
    Capture* capture = nullptr;
    void SetUp() override
    {
        // The shared pointer and then the logger own the appender. The raw pointer only observes
        // it and is valid until TearDown removes the appenders.
        log4cplus::SharedAppenderPtr a(capture = new Capture);
        logger.addAppender(a);
        logger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    }
    // getInstance returns the same logger for the same name, so an appender left behind would also
    // receive the events of later tests.
    void TearDown() override { logger.removeAllAppenders(); }
};

TEST_F(ErrorTest, TextAndSingleLogLine)
{
    Error e(42, "Foo.cpp", "Bad vector dimensions", &logger, 40000);
    EXPECT_STREQ("\r\nFoo.cpp(42): error : \"Bad vector dimensions\"\n", e.what());
    ASSERT_EQ(1u, capture->events.size());
    EXPECT_EQ(40000, capture->events[0].first);
    EXPECT_EQ("Error (\"Bad vector dimensions\") in \"Foo.cpp\" (#42)", capture->events[0].second);

    // Copies neither log again nor lose the text.
    Error copy(e);
    // Built with a null logger, so that the count of one below belongs to e alone.
    Error assigned(1, "x", "y", nullptr, 40000);
    assigned = e;
    EXPECT_STREQ(e.what(), copy.what());
    EXPECT_STREQ(e.what(), assigned.what());
    EXPECT_EQ(1u, capture->events.size());
}

TEST_F(ErrorTest, FatalLogsAtItsLevelAndCatchesAsError)
{
    try {
        throw FatalError(7, "Bar.cpp", "boom", &logger, 50000);
    } catch (const Error& e) {
        // Catching by reference preserves the dynamic type; a copy into an Error would lose it.
        EXPECT_NE(nullptr, dynamic_cast<const FatalError*>(&e));
        EXPECT_STREQ("\r\nBar.cpp(7): error : \"boom\"\n", e.what());
    }
    ASSERT_EQ(1u, capture->events.size());
    EXPECT_EQ(50000, capture->events[0].first);
}

TEST_F(ErrorTest, LevelTestAndNullLogger)
{
    logger.setLogLevel(log4cplus::FATAL_LOG_LEVEL);
    // 40000 lies below the FATAL level set above, so this logger rejects the event.
    Error quiet(1, "a.cpp", "m", &logger, 40000);
    Error none(1, "a.cpp", "m", nullptr, 40000);
    EXPECT_TRUE(capture->events.empty());
    EXPECT_STREQ(quiet.what(), none.what());
    EXPECT_STREQ("Cannot allocate memory", memError);
}

}  // namespace
