#include "vision/drawing/DrawingError.h"

#include <log4cplus/logger.h>

namespace drw {

log4cplus::Logger g_drawingLogger = log4cplus::Logger::getInstance("Drawing");

DrawingError::DrawingError(int line, const char* file, const std::string& message,
                           log4cplus::Logger* logger, int level)
    : Error(line, file, message, logger, level)
{
}

DrawingError::DrawingError(const DrawingError& other) = default;

DrawingError& DrawingError::operator=(const DrawingError& other) = default;

DrawingError::~DrawingError() = default;

}  // namespace drw
