#pragma once

#include <string>

namespace sys {

// Drops the carriage return that a CR LF line end leaves after getline.
inline void dropCarriageReturn(std::string& line)
{
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace sys
