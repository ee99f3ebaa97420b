#include "comm/doortalk/UforRFExtendDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/RFRunMessages.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

UforRFExtendDoorCoder::UforRFExtendDoorCoder()
{
    for (int id : {121, 122, 113, 114, 115}) handle(id);
}

void UforRFExtendDoorCoder::onAbort()
{
    sendRFRunRequest(*this, 111, "Send RFExtend Abort ");
}

void UforRFExtendDoorCoder::onRetry()
{
    sendRFRunRequest(*this, 110, "Send RFExtend Retry ");
}

void UforRFExtendDoorCoder::onMoved()
{
    sendRFRunRequest(*this, 120, "Send RFExtend Moved ");
}

void UforRFExtendDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    if (id == 121) {
        decodeProgress(packet, sockId);
    } else if (id == 122) {
        requireHandler(bool(_pCallback), id);
        _pCallback->onMovePlease();
    } else if (!deliverRFRunEnd(id, _pCallback.get())) {
        badMessageId("UforRFExtendDoorCoder", id, __FILE__, __LINE__);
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
