#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// The logger "OmbrelSP.PrefPages" of the settings pages.
extern log4cplus::Logger g_PrefPagesLogger;

// The exception of the settings pages (logs itself on g_PrefPagesLogger at
// error level).
class PrefPagesError : public Error {
public:
    PrefPagesError(int line, const char* file, const std::string& message);
};

#define PREFPAGES_THROW(message) throw PrefPagesError(__LINE__, __FILE__, (message))
