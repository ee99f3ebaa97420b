#pragma once

#include <string>

#include "platform/mishap/Error.h"

namespace log4cplus {
class Logger;
}

// Logger "NetLink" of the TCP transport.
extern log4cplus::Logger g_netLinkLogger;

namespace ows {

// The transport's fatal error (code 50000).
class NetLinkFatalError : public FatalError {
public:
    NetLinkFatalError(int line, const char* file, const std::string& message,
                      log4cplus::Logger* logger, int level);
    NetLinkFatalError(const NetLinkFatalError& other);
    NetLinkFatalError& operator=(const NetLinkFatalError& other);
    ~NetLinkFatalError() override;
};

}  // namespace ows

// Raises Error at the caller's line and file, on "NetLink" at the error level.
#define NETLINK_THROW(message) throw ::Error(__LINE__, __FILE__, (message), &g_netLinkLogger, 40000)
