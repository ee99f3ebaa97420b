#include "comm/doortalk/ProbeForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

ProbeToUCB::~ProbeToUCB() = default;

UtoProbeCB::~UtoProbeCB() = default;

void ProbeForUDoorCoder::onProbeOk()
{
    sendPacket(oadi::StPacket(66), kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Ok ");
}

void ProbeForUDoorCoder::onProbeCancel()
{
    sendPacket(oadi::StPacket(67), kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Cancel ");
}

void ProbeForUDoorCoder::onProbeOkLong()
{
    sendPacket(oadi::StPacket(68), kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Long Ok ");
}

void ProbeForUDoorCoder::onProbeCancelLong()
{
    sendPacket(oadi::StPacket(69), kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Long Cancel ");
}

void ProbeForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int)
{
    badMessageId("ProbeForUDoorCoder", packet.getMsgId(), __FILE__, __LINE__);
}

}  // namespace oisa
