#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "LineTalk" of the serial link.
extern log4cplus::Logger g_lineTalkLogger;

class LineTalkError : public Error {
public:
    LineTalkError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                  int level);
    LineTalkError(const LineTalkError& other);
    LineTalkError& operator=(const LineTalkError& other);
    ~LineTalkError() override;
};

class LineTalkFatalError : public FatalError {
public:
    LineTalkFatalError(int line, const char* file, const std::string& message,
                       log4cplus::Logger* logger, int level);
    LineTalkFatalError(const LineTalkFatalError& other);
    LineTalkFatalError& operator=(const LineTalkFatalError& other);
    ~LineTalkFatalError() override;
};

// Raises a LineTalkError at the caller's line and file, on the "LineTalk"
// logger at error level.
#define LINETALK_THROW(message) \
    throw LineTalkError(__LINE__, __FILE__, (message), &g_lineTalkLogger, 40000)
