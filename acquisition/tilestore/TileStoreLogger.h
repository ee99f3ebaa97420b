#pragma once

#include <string>

namespace log4cplus {
class Logger;
}

// Logger "TileStore" of the piecewise image library.
extern log4cplus::Logger g_tileStoreLogger;

namespace tilestore_detail {
// Raises Error at the error level (40000), source "RoiData", on the
// library's logger, with `message`.
[[noreturn]] void raise(int line, const std::string& message);
}  // namespace tilestore_detail

#define TILESTORE_CHECK(condition, text) \
    do {                                 \
        if (!(condition)) ::tilestore_detail::raise(__LINE__, text); \
    } while (0)
