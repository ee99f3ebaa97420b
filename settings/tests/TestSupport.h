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
#include "testing/TestSupport.h"

namespace prefstoretest {

using testsupport::errorMessage;
using testsupport::messageOf;
using testsupport::readFile;
using testsupport::writeFile;

// Records what reaches the settings logger, every level, for one scope.
struct LogCapture : testsupport::LogCapture {
    LogCapture() : testsupport::LogCapture("Conductor.PrefStore") {}
};

// A temporary folder of its own, removed at the end.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("prefstore-test") {}
};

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
