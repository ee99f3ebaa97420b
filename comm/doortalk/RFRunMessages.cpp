/*
 * Wraps the trace macro in a plain function, so the sendRFRunRequest template can log without its
 * header including the logger.
 */
#include "comm/doortalk/RFRunMessages.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/DoorTalkLogger.h"

namespace oisa {

void traceRFRunRequest(const char* trace)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, trace);
}

}  // namespace oisa
