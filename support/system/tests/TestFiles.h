#pragma once

#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace systest {

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
        : _path(boost::filesystem::temp_directory_path() /
                boost::filesystem::unique_path("systest-%%%%-%%%%-%%%%"))
    {
        boost::filesystem::create_directories(_path);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        boost::system::error_code ignored;
        boost::filesystem::remove_all(_path, ignored);
    }

    const boost::filesystem::path& path() const { return _path; }
    // Writes the bytes as given (no line-end translation) and returns the path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::string file = (_path / name).string();
        std::ofstream out(file, std::ios::binary);
        out << bytes;
        return file;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in((_path / name).string(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    boost::filesystem::path _path;
};

// Collects the events of one logger (made to log every level) while alive.
class LogCapture {
public:
    struct Event {
        int level;
        std::string message;
    };

    explicit LogCapture(const std::string& loggerName)
        : _logger(log4cplus::Logger::getInstance(loggerName)),
          _level(_logger.getLogLevel()),
          _appender(new Collector(_events))
    {
        _logger.setLogLevel(log4cplus::TRACE_LOG_LEVEL);
        _logger.addAppender(_appender);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    ~LogCapture()
    {
        _logger.removeAppender(_appender);
        _logger.setLogLevel(_level);
    }

    const std::vector<Event>& events() const { return _events; }
    bool has(int level, const std::string& message) const
    {
        for (const auto& e : _events)
            if (e.level == level && e.message == message) return true;
        return false;
    }

private:
    class Collector : public log4cplus::Appender {
    public:
        explicit Collector(std::vector<Event>& events) : _events(events) {}
        ~Collector() override { destructorImpl(); }
        void close() override {}

    protected:
        void append(const log4cplus::spi::InternalLoggingEvent& event) override
        {
            _events.push_back({event.getLogLevel(), event.getMessage()});
        }

    private:
        std::vector<Event>& _events;
    };

    log4cplus::Logger _logger;
    log4cplus::LogLevel _level;
    std::vector<Event> _events;
    log4cplus::SharedAppenderPtr _appender;
};

}  // namespace systest
