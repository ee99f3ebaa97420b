#include "support/system/Properties.h"

#include <fstream>
#include <istream>
#include <ostream>

#include "support/system/SystemError.h"
#include "support/system/TextLine.h"

namespace sys {

namespace {

const char* const kBlanks = " \t";

// The text without its blanks at the end.
std::string withoutTrailingBlanks(const std::string& text)
{
    const auto last = text.find_last_not_of(kBlanks);
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// The text without its blanks at the start.
std::string withoutLeadingBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(kBlanks);
    return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

void Properties::init()
{
    _properties.clear();
}

void Properties::init(std::istream& is)
{
    _properties.clear();
    std::string line;
    while (readTextLine(is, line)) {
        const auto first = line.find_first_not_of(kBlanks);
        if (first == std::string::npos || line[first] == PROPERTIES_COMMENT_CHAR) continue;
        const auto equal = line.find('=');
        if (equal == std::string::npos) continue;
        // Only the separator's blanks go: the rest is kept as written.
        const std::string key = withoutTrailingBlanks(line.substr(0, equal));
        const std::string value = withoutLeadingBlanks(line.substr(equal + 1));
        if (!key.empty() && !value.empty()) _properties[key] = value;
    }
}

void Properties::init(const std::string& fileName)
{
    if (fileName.empty()) SYS_THROW("Invalid input fileName");
    std::ifstream file(fileName);
    if (!file.is_open()) SYS_THROW("Can't open file for reading");
    init(file);
}

std::string Properties::getProperty(const std::string& key) const
{
    const auto found = _properties.find(key);
    if (found == _properties.end()) SYS_THROW("The key could not be find in the map");
    return found->second;
}

std::string Properties::getProperty(const std::string& key, const std::string& defaultValue) const
{
    const auto found = _properties.find(key);
    return found == _properties.end() ? defaultValue : found->second;
}

void Properties::setProperty(const std::string& key, const std::string& value)
{
    _properties[key] = value;
}

bool Properties::removeProperty(std::string key)
{
    return _properties.erase(key) > 0;
}

bool Properties::exists(const std::string& key) const
{
    return _properties.count(key) > 0;
}

// A value ending in CR gets CR LF, so that reading drops only the line end.
void Properties::print(std::ostream& os) const
{
    for (const auto& entry : _properties)
        if (entry.first.find('\n') != std::string::npos ||
            entry.second.find('\n') != std::string::npos)
            SYS_THROW("A property holding a line feed cannot be written");
    for (const auto& entry : _properties) {
        os << entry.first << '=' << entry.second;
        if (!entry.second.empty() && entry.second.back() == '\r') os << '\r';
        os << std::endl;
    }
}

Properties Properties::getPropertySubset(const std::string& prefix) const
{
    Properties subset;
    for (const auto& entry : _properties)
        if (entry.first.compare(0, prefix.size(), prefix) == 0)
            subset._properties[entry.first.substr(prefix.size())] = entry.second;
    return subset;
}

}  // namespace sys
