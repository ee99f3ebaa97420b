#include "comm/doortalk/UforRFExtendDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

UforRFExtendDoorCoder::UforRFExtendDoorCoder()
{
    for (int id : {121, 122, 113, 114, 115}) handle(id);
}

void UforRFExtendDoorCoder::onAbort()
{
    sendPacket(oadi::StPacket(111), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFExtend Abort ");
}

void UforRFExtendDoorCoder::onRetry()
{
    sendPacket(oadi::StPacket(110), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFExtend Retry ");
}

void UforRFExtendDoorCoder::onMoved()
{
    sendPacket(oadi::StPacket(120), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFExtend Moved ");
}

void UforRFExtendDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 121: decodeProgress(packet, sockId); break;
    case 122:
        requireHandler(bool(_pCallback), id);
        _pCallback->onMovePlease();
        break;
    case 113:
        requireHandler(bool(_pCallback), id);
        _pCallback->onDone();
        break;
    case 114:
        requireHandler(bool(_pCallback), id);
        _pCallback->onFailed();
        break;
    case 115:
        requireHandler(bool(_pCallback), id);
        _pCallback->onCancelled();
        break;
    default: badMessageId("UforRFExtendDoorCoder", id, __FILE__, __LINE__);
    }
}

void UforRFExtendDoorCoder::decodeProgress(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RF Extend Progress ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    const bool firstPosition = args.readBool();
    const int progress = args.readInt();
    const bool detected = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onProgress(firstPosition, progress, detected);
}

}  // namespace oisa
