#pragma once

#include <string>

namespace log4cplus {
class Logger;
}

namespace imgv {

// The library's logger, "PictureScope".
log4cplus::Logger& pictureScopeLogger();
// Throws Error (code 40000, logged through the library's logger).
[[noreturn]] void throwPictureScopeError(int line, const char* file, const std::string& message);
// A TRACE event, written only when the logger is enabled for TRACE.
void traceEvent(const std::string& text);
bool traceEnabled();

}  // namespace imgv
