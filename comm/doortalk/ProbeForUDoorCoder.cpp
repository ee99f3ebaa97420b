#include "comm/doortalk/ProbeForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ProbeMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

ProbeToUCB::~ProbeToUCB() = default;

UtoProbeCB::~UtoProbeCB() = default;

void ProbeForUDoorCoder::onProbeOk()
{
    sendBare(*this, ProbeMsg::ProbeOk, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Ok ");
}

void ProbeForUDoorCoder::onProbeCancel()
{
    sendBare(*this, ProbeMsg::ProbeCancel, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Cancel ");
}

void ProbeForUDoorCoder::onProbeOkLong()
{
    sendBare(*this, ProbeMsg::ProbeOkLong, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Long Ok ");
}

void ProbeForUDoorCoder::onProbeCancelLong()
{
    sendBare(*this, ProbeMsg::ProbeCancelLong, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Long Cancel ");
}

void ProbeForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int)
{
    badMessageId("ProbeForUDoorCoder", packet.getMsgId(), __FILE__, __LINE__);
}

}  // namespace oisa
