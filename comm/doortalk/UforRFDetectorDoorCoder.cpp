#include "comm/doortalk/UforRFDetectorDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/RFRunMessages.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

UforRFDetectorDoorCoder::UforRFDetectorDoorCoder()
{
    for (int id : {112, 113, 114, 115}) handle(id);
}

void UforRFDetectorDoorCoder::onAbort()
{
    sendRFRunRequest(*this, 111, "Send RFDetector Abort ");
}

void UforRFDetectorDoorCoder::onRetry()
{
    sendRFRunRequest(*this, 110, "Send RFDetector Retry ");
}

void UforRFDetectorDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    if (id == 112)
        decodeProgress(packet, sockId);
    else if (!deliverRFRunEnd(id, _pCallback.get()))
        badMessageId("UforRFDetectorDoorCoder", id, __FILE__, __LINE__);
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
