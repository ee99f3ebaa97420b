#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "Lumiscene" of the OpenGL scene library.
extern log4cplus::Logger g_lumisceneLogger;

// The library's exception; it is not logged when built.
class LumisceneError : public Error {
public:
    LumisceneError(int line, const char* file, const std::string& message);
};
