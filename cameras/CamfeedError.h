#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Loggers of the camera servers: "Camfeed" (errors, buffer traces),
// "Camfeed.config" (configuration changes), "Camfeed.stream" (per-image
// traces) and "Camfeed.lostStream" (written by nobody).
extern log4cplus::Logger g_CamfeedLogger;
extern log4cplus::Logger g_CamfeedCfgLogger;
extern log4cplus::Logger g_CamfeedStreamLogger;
extern log4cplus::Logger g_CamfeedLostStreamLogger;

class CamfeedError : public Error {
public:
    CamfeedError(int line, const char* file, const std::string& message, log4cplus::Logger* logger,
                 int level);
    CamfeedError(const CamfeedError& other);
    CamfeedError& operator=(const CamfeedError& other);
    ~CamfeedError() override;
};

class CamfeedFatalError : public FatalError {
public:
    CamfeedFatalError(int line, const char* file, const std::string& message,
                      log4cplus::Logger* logger, int level);
    CamfeedFatalError(const CamfeedFatalError& other);
    CamfeedFatalError& operator=(const CamfeedFatalError& other);
    ~CamfeedFatalError() override;
};

// Raises a CamfeedError on "Camfeed" at error level. The file named is the
// raising class's: each source defines CAMFEED_SOURCE before using it, after
// an #undef, so that sources compiled in one batch each name their own.
#define CAMFEED_THROW(message) \
    throw CamfeedError(__LINE__, CAMFEED_SOURCE, (message), &g_CamfeedLogger, 40000)
