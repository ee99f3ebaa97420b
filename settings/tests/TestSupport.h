#pragma once

#include <gtest/gtest.h>
#include <log4cplus/appender.h>
#include <log4cplus/logger.h>
#include <log4cplus/spi/loggingevent.h>
#include <stdlib.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/mishap/Error.h"
#include "settings/Settings.h"

namespace prefstoretest {

// The message an Error was built with, out of its what() text.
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

// Message of the Error that `call` throws, "" when it throws none.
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

// Records what reaches the settings logger, every level, for one scope.
class LogCapture {
public:
    LogCapture()
        : _logger(log4cplus::Logger::getInstance("Conductor.PrefStore")),
          _level(_logger.getLogLevel())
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
    std::vector<std::string> messages(int level) const
    {
        std::vector<std::string> out;
        for (const auto& e : events())
            if (e.first == level) out.push_back(e.second);
        return out;
    }
    bool contains(const std::string& piece) const
    {
        for (const auto& e : events())
            if (e.second.find(piece) != std::string::npos) return true;
        return false;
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
        char templ[] = "/tmp/prefstore-test-XXXXXX";
        if (::mkdtemp(templ)) path = templ;
    }
    ~TempDir() { boost::filesystem::remove_all(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& leaf) const { return (path / leaf).string(); }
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

// Names of the elements one tab deep in an XML archive: the items of the
// root object.
inline std::vector<std::string> itemsOneTabDeep(const std::string& xml)
{
    std::vector<std::string> names;
    for (auto pos = xml.find("\n\t<"); pos != std::string::npos; pos = xml.find("\n\t<", pos + 1)) {
        const auto begin = pos + 3;
        if (xml[begin] == '/') continue;
        names.push_back(xml.substr(begin, xml.find_first_of(" >", begin) - begin));
    }
    return names;
}

// Value of the attribute `name` of the first element `element`, "" when absent.
inline std::string attribute(const std::string& xml, const std::string& element,
                             const std::string& name)
{
    const auto start = xml.find("<" + element + " ");
    if (start == std::string::npos) return "";
    const auto end = xml.find('>', start);
    const auto at = xml.find(" " + name + "=\"", start);
    if (at == std::string::npos || at > end) return "";
    const auto begin = at + name.size() + 3;
    return xml.substr(begin, xml.find('"', begin) - begin);
}

// Texts of the elements `element`, in order.
inline std::vector<std::string> elementTexts(const std::string& xml, const std::string& element)
{
    std::vector<std::string> texts;
    const std::string open = "<" + element + ">";
    for (auto pos = xml.find(open); pos != std::string::npos; pos = xml.find(open, pos + 1)) {
        const auto begin = pos + open.size();
        texts.push_back(xml.substr(begin, xml.find('<', begin) - begin));
    }
    return texts;
}

// Fixture files beside the tests (the tests run in the tests/ directory).
inline std::string dataPath(const std::string& name)
{
    return "data/" + name;
}

// An archive of one settings object, as `save` writes it.
inline std::string saved(ArchiveType type, const Settings* settings)
{
    std::stringstream buffer;
    save(buffer, type, settings);
    return buffer.str();
}

// The object `load` reads from `text` (owned by the caller).
inline Settings* loaded(ArchiveType type, const std::string& text)
{
    std::stringstream buffer(text);
    Settings* settings = nullptr;
    load(buffer, type, settings);
    return settings;
}

}  // namespace prefstoretest
