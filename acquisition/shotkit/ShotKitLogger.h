#pragma once

#include <string>

namespace log4cplus {
class Logger;
}

// Logger "ShotKit" of the acquisition records library.
extern log4cplus::Logger g_shotKitLogger;

namespace shotkit_detail {
// Raises Error at the error level (40000), from `source`, on the library's
// logger, with `message`.
[[noreturn]] void raise(int line, const std::string& message, const char* source = "ImageExt");
}  // namespace shotkit_detail

#define SHOTKIT_CHECK(condition, text) \
    do {                               \
        if (!(condition)) ::shotkit_detail::raise(__LINE__, text); \
    } while (0)

#define SHOTKIT_CHECK_FROM(condition, text, source) \
    do {                                            \
        if (!(condition)) ::shotkit_detail::raise(__LINE__, text, source); \
    } while (0)
