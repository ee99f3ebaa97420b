/*
 * Turns the user side's detector calls into request packets, and incoming packets into calls on
 * _pCallback. The constructor and receivePacket both work from kDecoders, so an event is handled
 * by having a row there. Progress carries arguments and has its own decoder; the other events go
 * straight to a handler method through bare. The two requests share sendRFRunRequest and differ
 * only in message id and trace text.
 */
#include "comm/doortalk/UforRFDetectorDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RFDetectorMsg.h"
#include "comm/doortalk/RFRunMessages.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

const MsgDecoder<UforRFDetectorDoorCoder, RFDetectorMsg> UforRFDetectorDoorCoder::kDecoders[] = {
    {Msg::Progress, &UforRFDetectorDoorCoder::decodeProgress},
    {Msg::Done, &UforRFDetectorDoorCoder::bare<&RFDetectorToUCB::onDone>},
    {Msg::Failed, &UforRFDetectorDoorCoder::bare<&RFDetectorToUCB::onFailed>},
    {Msg::Cancelled, &UforRFDetectorDoorCoder::bare<&RFDetectorToUCB::onCancelled>},
};

UforRFDetectorDoorCoder::UforRFDetectorDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforRFDetectorDoorCoder::onAbort()
{
    sendRFRunRequest(*this, Msg::Abort, "Send RFDetector Abort ");
}

void UforRFDetectorDoorCoder::onRetry()
{
    sendRFRunRequest(*this, Msg::Retry, "Send RFDetector Retry ");
}

void UforRFDetectorDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforRFDetectorDoorCoder", __FILE__, __LINE__);
}

void UforRFDetectorDoorCoder::decodeProgress(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RFDetector Progress ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // Wire order is progress, then the flag. Both are read into locals before the handler is
    // touched, so it is called with a complete pair or not at all.
    const int progress = args.readInt();
    const bool detected = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onProgress(progress, detected);
}

}  // namespace oisa
