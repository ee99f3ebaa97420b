#pragma once

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <string>
#include <utility>
#include <vector>

#include "platform/mishap/Error.h"
#include "platform/win/Registry.h"

namespace admintest {

// The message an Error was built with, taken back out of its what() text.
inline std::string messageOf(const Error& e)
{
    const std::string text = e.what();
    const std::string mark = "error : \"";
    const auto begin = text.find(mark);
    const auto end = text.rfind('"');
    if (begin == std::string::npos || end == std::string::npos || end < begin + mark.size())
        return text;
    return text.substr(begin + mark.size(), end - begin - mark.size());
}

// Runs `call` and gives the message of the Error it throws ("" when none).
template <class Call>
std::string errorMessage(Call call)
{
    try {
        call();
    } catch (const Error& e) {
        return messageOf(e);
    }
    return "";
}

// Records what reaches one logger, all levels.
class LogCapture {
public:
    explicit LogCapture(const char* loggerName)
        : _logger(log4cplus::Logger::getInstance(loggerName)), _level(_logger.getLogLevel())
    {
        _appender = new Appender;
        _logger.addAppender(log4cplus::SharedAppenderPtr(_appender));
        _logger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
    }
    ~LogCapture()
    {
        _logger.removeAppender(log4cplus::SharedAppenderPtr(_appender));
        _logger.setLogLevel(_level);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::pair<int, std::string>>& events() const { return _appender->events; }
    bool has(int level, const std::string& message) const
    {
        for (const auto& e : events())
            if (e.first == level && e.second == message) return true;
        return false;
    }
    int count(const std::string& message) const
    {
        int n = 0;
        for (const auto& e : events()) n += e.second == message;
        return n;
    }

private:
    class Appender : public log4cplus::Appender {
    public:
        ~Appender() override { destructorImpl(); }
        void close() override {}
        std::vector<std::pair<int, std::string>> events;

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent& e) override
        {
            events.emplace_back(e.getLogLevel(), e.getMessage());
        }
    };

    log4cplus::Logger _logger;
    log4cplus::LogLevel _level;
    Appender* _appender;
};

// A temporary folder of its own, removed at the end.
struct TempDir {
    boost::filesystem::path path;
    TempDir()
    {
        char templ[] = "/tmp/admin-test-XXXXXX";
        if (::mkdtemp(templ)) path = templ;
    }
    ~TempDir() { boost::filesystem::remove_all(path); }
    std::string operator/(const std::string& leaf) const { return (path / leaf).string(); }
};

// Points the registry store at a temporary folder for one test.
struct RegistryFixture : ::testing::Test {
    TempDir dir;
    void SetUp() override { win::setRegistryStoreRoot(dir / "registry"); }
    void TearDown() override { win::setRegistryStoreRoot(""); }

    // The key at `path` under `root`, opened for reading; null when missing.
    static win::RegKey find(win::RegRoot root, const std::vector<std::string>& path)
    {
        win::RegKey key = win::RegKey::root(root);
        for (const auto& name : path)
            if (win::regOpenKey(key, name, win::RegAccess::Read, key) != win::RegStatus::Ok)
                return win::RegKey();
        return key;
    }
    static win::RegKey make(win::RegRoot root, const std::vector<std::string>& path)
    {
        win::RegKey key = win::RegKey::root(root);
        for (const auto& name : path)
            EXPECT_EQ(win::RegStatus::Ok,
                      win::regCreateKey(key, name, win::RegAccess::ReadWrite, key));
        return key;
    }
    static std::string text(const win::RegKey& key, const std::string& name)
    {
        win::RegValue v;
        if (win::regQueryValue(key, name, v) != win::RegStatus::Ok) return "<missing>";
        return std::string(v.data.begin(), v.data.end());
    }
};

}  // namespace admintest
