#pragma once

#include <iomanip>
#include <sstream>
#include <string>

#include <log4cplus/logger.h>

namespace bdl {
namespace detail {

// One line of a log table: every cell left-justified in its width and
// followed by an unpadded ";". Numbers in the stream's default format.
class TableLine {
public:
    template <class T>
    TableLine& cell(const T& value, int width)
    {
        _text << std::left << std::setw(width) << value << ';';
        return *this;
    }
    std::string str() const { return _text.str(); }

private:
    std::ostringstream _text;
};

inline void logLine(log4cplus::Logger& logger, int level, const TableLine& line)
{
    logger.forcedLog(level, line.str());
}

// Name of a persistent class without its namespace.
inline std::string shortClassName(const std::string& fullyQualifiedName)
{
    const std::size_t colon = fullyQualifiedName.rfind(':');
    return colon == std::string::npos ? fullyQualifiedName : fullyQualifiedName.substr(colon + 1);
}

}  // namespace detail
}  // namespace bdl
