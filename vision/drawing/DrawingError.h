#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

namespace drw {

// Logger "Drawing" of the drawing library.
extern log4cplus::Logger g_drawingLogger;

class DrawingError : public Error {
public:
    DrawingError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                 int level);
    DrawingError(const DrawingError& other);
    DrawingError& operator=(const DrawingError& other);
    ~DrawingError() override;
};

}  // namespace drw

// Raises a drw::DrawingError at the caller's line and file, on the "Drawing"
// logger at error level.
#define DRAWING_THROW(message) \
    throw ::drw::DrawingError(__LINE__, __FILE__, (message), &::drw::g_drawingLogger, 40000)
