#pragma once

// Helpers shared by the test executables: error messages, log capture,
// temporary folders and whole-file reads and writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/mishap/Error.h"

namespace testsupport {

// The message an Error was built with, taken back out of its what() text.
inline std::string messageOf(const Error& e) { return errorMessage(e); }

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

// Runs f and checks that it throws E whose message is exactly msg.
template <class E = Error, class F>
void expectError(F&& f, const std::string& msg)
{
    try {
        f();
        ADD_FAILURE() << "no error, expected \"" << msg << "\"";
    } catch (const E& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("\"" + msg + "\"\n"));
    }
}

// Passes when f raises an E whose message is exactly msg.
template <class E = Error>
::testing::AssertionResult raises(const std::function<void()>& f, const std::string& msg)
{
    try {
        f();
    } catch (const E& e) {
        const std::string text = e.what();
        const std::string tail = ": error : \"" + msg + "\"\n";
        if (text.size() >= tail.size() &&
            text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "raised " << text;
    } catch (...) {
        return ::testing::AssertionFailure() << "raised another kind of error";
    }
    return ::testing::AssertionFailure() << "raised nothing";
}

// Sets an environment variable while it lives; a null value unsets it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : _name(name)
    {
        if (const char* old = ::getenv(name)) _old = old, _had = true;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (_had)
            ::setenv(_name.c_str(), _old.c_str(), 1);
        else
            ::unsetenv(_name.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string _name, _old;
    bool _had = false;
};

// Records what reaches one logger, every level, for one scope. Lines may come
// from any thread; a test waits for them with waitUntil.
class LogCapture {
public:
    using Event = std::pair<int, std::string>;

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

    // The lines so far, while no other thread logs; snapshot() otherwise.
    const std::vector<Event>& events() const { return _appender->events; }
    std::vector<Event> snapshot() const
    {
        std::lock_guard<std::mutex> lock(_appender->m);
        return _appender->events;
    }
    std::vector<std::string> messages(int level) const
    {
        std::vector<std::string> out;
        for (const auto& e : snapshot())
            if (e.first == level) out.push_back(e.second);
        return out;
    }
    bool has(int level, const std::string& message) const
    {
        for (const auto& e : snapshot())
            if (e.first == level && e.second == message) return true;
        return false;
    }
    bool contains(const std::string& piece) const
    {
        for (const auto& e : snapshot())
            if (e.second.find(piece) != std::string::npos) return true;
        return false;
    }
    int count(const std::string& message) const
    {
        int n = 0;
        for (const auto& e : snapshot()) n += e.second == message;
        return n;
    }
    // Waits until done(events) holds, looking again at each new line; false
    // when it still fails after `realTimeLimit`.
    bool waitUntil(const std::function<bool(const std::vector<Event>&)>& done,
                   std::chrono::milliseconds realTimeLimit = std::chrono::seconds(10)) const
    {
        std::unique_lock<std::mutex> lock(_appender->m);
        return _appender->cv.wait_for(lock, realTimeLimit, [&] { return done(_appender->events); });
    }
    // Waits until `message` was logged `n` times.
    bool waitForCount(const std::string& message, int n,
                      std::chrono::milliseconds realTimeLimit = std::chrono::seconds(10)) const
    {
        return waitUntil(
            [&](const std::vector<Event>& events) {
                int seen = 0;
                for (const auto& e : events) seen += e.second == message;
                return seen >= n;
            },
            realTimeLimit);
    }

private:
    class Appender : public log4cplus::Appender {
    public:
        ~Appender() override { destructorImpl(); }
        void close() override {}
        std::mutex m;
        std::condition_variable cv;
        std::vector<Event> events;

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent& e) override
        {
            {
                std::lock_guard<std::mutex> lock(m);
                events.emplace_back(e.getLogLevel(), e.getMessage());
            }
            cv.notify_all();
        }
    };

    log4cplus::Logger _logger;
    log4cplus::LogLevel _level;
    Appender* _appender;
};

// The levels of every logger of the test process and the root logger's
// appenders with their thresholds, put back at the end; loggers made
// meanwhile inherit their level again.
class SavedHierarchy {
public:
    SavedHierarchy() : _root(log4cplus::Logger::getRoot()), _rootLevel(_root.getLogLevel()), _appenders(_root.getAllAppenders())
    {
        for (log4cplus::Logger& l : log4cplus::Logger::getCurrentLoggers()) _levels.emplace_back(l.getName(), l.getLogLevel());
        for (auto& a : _appenders) _thresholds.push_back(a->getThreshold());
    }
    ~SavedHierarchy()
    {
        for (log4cplus::Logger& l : log4cplus::Logger::getCurrentLoggers()) {
            log4cplus::LogLevel level = log4cplus::NOT_SET_LOG_LEVEL;
            for (const auto& saved : _levels)
                if (saved.first == l.getName()) level = saved.second;
            l.setLogLevel(level);
        }
        _root.setLogLevel(_rootLevel);
        _root.removeAllAppenders();
        for (std::size_t i = 0; i < _appenders.size(); ++i) {
            _appenders[i]->setThreshold(_thresholds[i]);
            _root.addAppender(_appenders[i]);
        }
    }
    SavedHierarchy(const SavedHierarchy&) = delete;
    SavedHierarchy& operator=(const SavedHierarchy&) = delete;

private:
    log4cplus::Logger _root;
    log4cplus::LogLevel _rootLevel;
    log4cplus::SharedAppenderPtrList _appenders;
    std::vector<log4cplus::LogLevel> _thresholds;
    std::vector<std::pair<std::string, log4cplus::LogLevel>> _levels;
};

// A temporary folder of its own, removed at the end.
struct TempDir {
    boost::filesystem::path path;
    explicit TempDir(const std::string& prefix = "tracker-test")
    {
        std::string templ = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(templ.data())) path = templ;
    }
    ~TempDir()
    {
        boost::system::error_code ec;
        boost::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& leaf) const { return (path / leaf).string(); }
};

// The process's working directory is `dir` while this lives.
struct WorkingDir {
    explicit WorkingDir(const boost::filesystem::path& dir)
        : previous(boost::filesystem::current_path())
    {
        boost::filesystem::current_path(dir);
    }
    ~WorkingDir()
    {
        boost::system::error_code ec;
        boost::filesystem::current_path(previous, ec);
    }
    WorkingDir(const WorkingDir&) = delete;
    WorkingDir& operator=(const WorkingDir&) = delete;
    boost::filesystem::path previous;
};

// Runs `f` as the scope ends, however it ends (an ASSERT's return included):
// a test puts back what it changed in the process.
class AtScopeEnd {
public:
    explicit AtScopeEnd(std::function<void()> f) : _f(std::move(f)) {}
    ~AtScopeEnd()
    {
        if (_f) _f();
    }
    AtScopeEnd(const AtScopeEnd&) = delete;
    AtScopeEnd& operator=(const AtScopeEnd&) = delete;

private:
    std::function<void()> _f;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream is(path, std::ios::binary);
    std::ostringstream text;
    text << is.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream os(path, std::ios::binary | std::ios::trunc);
    os << content;
}

}  // namespace testsupport
