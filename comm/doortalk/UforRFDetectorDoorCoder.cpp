#include "comm/doortalk/UforRFDetectorDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

UforRFDetectorDoorCoder::UforRFDetectorDoorCoder()
{
    for (int id : {112, 113, 114, 115}) handle(id);
}

void UforRFDetectorDoorCoder::onAbort()
{
    sendPacket(oadi::StPacket(111), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Abort ");
}

void UforRFDetectorDoorCoder::onRetry()
{
    sendPacket(oadi::StPacket(110), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Retry ");
}

void UforRFDetectorDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 112: decodeProgress(packet, sockId); break;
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
    default: badMessageId("UforRFDetectorDoorCoder", id, __FILE__, __LINE__);
    }
}

void UforRFDetectorDoorCoder::decodeProgress(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RFDetector Progress ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const int progress = args.readInt();
    const bool detected = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onProgress(progress, detected);
}

}  // namespace oisa
