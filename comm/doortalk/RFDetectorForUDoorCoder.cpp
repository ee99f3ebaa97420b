#include "comm/doortalk/RFDetectorForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

RFDetectorToUCB::~RFDetectorToUCB() = default;

UtoRFDetectorCB::~UtoRFDetectorCB() = default;

RFDetectorForUDoorCoder::RFDetectorForUDoorCoder()
{
    handle(111);
    handle(110);
}

void RFDetectorForUDoorCoder::onProgress(int progress, bool detected)
{
    oadi::StPacket packet(112);
    packet.addArg(progress);
    packet.addArg(detected);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector onProgress " << progress << " " << detected);
}

void RFDetectorForUDoorCoder::onDone()
{
    sendPacket(oadi::StPacket(113), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Done ");
}

void RFDetectorForUDoorCoder::onFailed()
{
    sendPacket(oadi::StPacket(114), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Failed ");
}

void RFDetectorForUDoorCoder::onCancelled()
{
    sendPacket(oadi::StPacket(115), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Cancelled ");
}

void RFDetectorForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 110:
        requireHandler(bool(_pCallback), id);
        _pCallback->onRetry();
        break;
    case 111:
        requireHandler(bool(_pCallback), id);
        _pCallback->onAbort();
        break;
    default: badMessageId("RFDetectorForUDoorCoder", id, __FILE__, __LINE__);
    }
}

}  // namespace oisa
