/*
 * Defines the transport's logger and its fatal error type, which adds no state of its own and
 * hands the line, file, message, logger and level on to FatalError.
 */
#include "comm/netlink/NetLinkError.h"

#include <log4cplus/logger.h>

log4cplus::Logger g_netLinkLogger = log4cplus::Logger::getInstance("NetLink");

namespace ows {

NetLinkFatalError::NetLinkFatalError(int line, const char* file, const std::string& message,
                                     log4cplus::Logger* logger, int level)
    : FatalError(line, file, message, logger, level)
{
}

NetLinkFatalError::NetLinkFatalError(const NetLinkFatalError& other) = default;

NetLinkFatalError& NetLinkFatalError::operator=(const NetLinkFatalError& other) = default;

NetLinkFatalError::~NetLinkFatalError() = default;

}  // namespace ows
