// Test main: log4cplus goes to a buffer that is printed only for a failing
// test, so a green run stays quiet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/initializer.h>
#include <log4cplus/layout.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#ifdef TRACKER_GUI_TEST_MAIN
#include <QApplication>
#include <cstdlib>
#endif

#include <iostream>
#include <mutex>
#include <sstream>

#ifdef TRACKER_GUI_TEST_MAIN
// Under ThreadSanitizer: Qt and the image libraries are not instrumented and
// Qt's painting thread pool hands work over through futexes, which the
// sanitizer cannot see; memory calls made from inside those libraries are
// left out of its reports, races in our own code are still reported.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}
#endif

namespace {

class BufferAppender : public log4cplus::Appender {
public:
    BufferAppender()
    {
        setLayout(std::make_unique<log4cplus::PatternLayout>(LOG4CPLUS_TEXT("%-5p [%c] %m%n")));
    }
    ~BufferAppender() override { destructorImpl(); }
    void close() override {}

    std::string take()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::string text = _buffer.str();
        _buffer.str({});
        return text;
    }

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        layout->formatAndAppend(_buffer, event);
    }

private:
    std::mutex _mutex;
    std::ostringstream _buffer;
};

class LogOnFailure : public ::testing::EmptyTestEventListener {
public:
    explicit LogOnFailure(BufferAppender* appender) : _appender(appender) {}
    void OnTestStart(const ::testing::TestInfo&) override { _appender->take(); }
    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        const std::string text = _appender->take();
        if (info.result()->Failed() && !text.empty())
            std::cerr << "---- log of " << info.test_suite_name() << "." << info.name()
                      << " ----\n"
                      << text << "---- end of log ----\n";
    }

private:
    BufferAppender* _appender;
};

}  // namespace

int main(int argc, char** argv)
{
    log4cplus::Initializer initializer;
#ifdef TRACKER_GUI_TEST_MAIN
    // GUI tests run offscreen unless told otherwise (the Xvfb-labelled ones).
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
#endif
    ::testing::InitGoogleMock(&argc, argv);

    log4cplus::SharedAppenderPtr appender(new BufferAppender);
    auto* buffer = static_cast<BufferAppender*>(appender.get());
    log4cplus::Logger root = log4cplus::Logger::getRoot();
    root.addAppender(appender);
    root.setLogLevel(log4cplus::DEBUG_LOG_LEVEL);

    ::testing::UnitTest::GetInstance()->listeners().Append(new LogOnFailure(buffer));
    const int rc = RUN_ALL_TESTS();
    root.removeAllAppenders();
    return rc;
}
