#pragma once

#include <exception>
#include <string>

namespace log4cplus {
class Logger;
}

// Logger "GrabMaster" of the acquisition library.
extern log4cplus::Logger g_grabMasterLogger;

namespace grabmaster_detail {
// Raises Error at the error level (40000) on the library's logger; `source`
// names the raising class.
[[noreturn]] void raise(int line, const char* source, const std::string& message);
}  // namespace grabmaster_detail

// Raises `text` when `condition` fails; each source defines GRABMASTER_SOURCE.
#define GRABMASTER_CHECK(condition, text)                                          \
    do {                                                                           \
        if (!(condition)) ::grabmaster_detail::raise(__LINE__, GRABMASTER_SOURCE, text); \
    } while (0)
#define GRABMASTER_THROW(text) ::grabmaster_detail::raise(__LINE__, GRABMASTER_SOURCE, text)
