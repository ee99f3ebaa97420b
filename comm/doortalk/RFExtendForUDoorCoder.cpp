#include "comm/doortalk/RFExtendForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

RFExtendToUCB::~RFExtendToUCB() = default;

UtoRFExtendCB::~UtoRFExtendCB() = default;

RFExtendForUDoorCoder::RFExtendForUDoorCoder()
{
    for (int id : {111, 110, 120}) handle(id);
}

void RFExtendForUDoorCoder::onProgress(bool firstPosition, int progress, bool detected)
{
    oadi::StPacket packet(121);
    packet.addArg(firstPosition);
    packet.addArg(progress);
    packet.addArg(detected);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend onProgress " << firstPosition << " "
                                                                     << progress << " " << detected);
}

void RFExtendForUDoorCoder::onMovePlease()
{
    sendPacket(oadi::StPacket(122), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend MovePlease ");
}

void RFExtendForUDoorCoder::onDone()
{
    sendPacket(oadi::StPacket(113), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend Done ");
}

void RFExtendForUDoorCoder::onFailed()
{
    sendPacket(oadi::StPacket(114), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend Failed ");
}

void RFExtendForUDoorCoder::onCancelled()
{
    sendPacket(oadi::StPacket(115), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend Cancelled ");
}

void RFExtendForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int)
{
    const int id = packet.getMsgId();
    if (id != 110 && id != 111 && id != 120)
        badMessageId("RFExtendForUDoorCoder", id, __FILE__, __LINE__);
    requireHandler(bool(_pCallback), id);
    if (id == 110)
        _pCallback->onRetry();
    else if (id == 111)
        _pCallback->onAbort();
    else
        _pCallback->onMoved();
}

}  // namespace oisa
