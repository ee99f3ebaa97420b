#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "EyeMk1" of the first-generation sensor: the device and its stored
// data, temperature and trigger handlers.
extern log4cplus::Logger g_eyeMk1Logger;

// Raises an Error on "EyeMk1" at error level.
#define EYEMK1_THROW(message) throw ::Error(__LINE__, __FILE__, (message), &::g_eyeMk1Logger, 40000)

namespace v1 {
// `text` followed by the address in decimal.
inline std::string withAddress(const char* text, unsigned address)
{
    return text + std::to_string(address);
}
}  // namespace v1
