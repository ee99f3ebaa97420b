#include "comm/doortalk/RFRunMessages.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/Coder.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

void sendRFRunRequest(oadi::Coder& coder, int msgId, const char* trace)
{
    coder.sendPacket(oadi::StPacket(msgId), coder.reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, trace);
}

}  // namespace oisa
