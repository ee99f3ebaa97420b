#pragma once

#include <istream>
#include <string>

namespace sys {

// Drops the carriage return that a CR LF line end leaves after getline.
inline void dropCarriageReturn(std::string& line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

// Reads one line; of its end, the LF and exactly one CR before it are
// dropped. A last line without LF keeps its characters.
inline bool readTextLine(std::istream& is, std::string& line)
{
    if (!std::getline(is, line)) return false;
    if (!is.eof()) dropCarriageReturn(line);
    return true;
}

}  // namespace sys
