#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "library/processing/math/Vector.h"
#include "testing/MathTestValues.h"
#include "testing/TestSupport.h"
#include "vision/sightkit/SightKitError.h"

namespace vistest {

using testsupport::vec;

// Runs f and checks that it throws E whose message is exactly msg.
template <class E = vis::SightKitError, class F>
void expectError(F&& f, const std::string& msg)
{
    testsupport::expectError<E>(std::forward<F>(f), msg);
}

// A camera with every distortion term active, of a 1280 x 1024 sensor.
inline Vector distortedCamera()
{
    return vec({1500.0, 1510.0, 640.0, 512.0, 2e-4, -0.21, 0.12, -0.03, 4e-4, -3e-4});
}

inline Vector pinholeCamera()
{
    return vec({1500.0, 1510.0, 640.0, 512.0, 0, 0, 0, 0, 0, 0});
}

}  // namespace vistest

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <vector>

namespace vistest {

// Collects the messages that reach one logger while it lives.
class LogCapture {
public:
    explicit LogCapture(log4cplus::Logger logger) : _logger(logger)
    {
        _appender = new Appender;
        _logger.addAppender(log4cplus::SharedAppenderPtr(_appender));
        _oldLevel = _logger.getLogLevel();
        _logger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    }
    ~LogCapture()
    {
        _logger.removeAppender(log4cplus::SharedAppenderPtr(_appender));
        _logger.setLogLevel(_oldLevel);
    }
    const std::vector<std::string>& messages() const { return _appender->messages; }

private:
    struct Appender : log4cplus::Appender {
        ~Appender() override { destructorImpl(); }
        void close() override {}
        void append(const log4cplus::spi::InternalLoggingEvent& e) override
        {
            messages.push_back(e.getMessage());
        }
        std::vector<std::string> messages;
    };

    log4cplus::Logger _logger;
    Appender* _appender;
    log4cplus::LogLevel _oldLevel;
};

}  // namespace vistest
