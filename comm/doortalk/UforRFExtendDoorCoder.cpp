/*
 * Sends the user side's extension requests and decodes the events that come back, passing them to
 * _pCallback. All events run through kDecoders, which the constructor hands to handleAll and
 * receivePacket hands to dispatch. Only Progress has arguments to decode; the events without data
 * share the bare template. Besides abort and retry there is a Moved request, the counterpart of
 * the MovePlease event.
 */
#include "comm/doortalk/UforRFExtendDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RFExtendMsg.h"
#include "comm/doortalk/RFRunMessages.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

const MsgDecoder<UforRFExtendDoorCoder, RFExtendMsg> UforRFExtendDoorCoder::kDecoders[] = {
    {Msg::Progress, &UforRFExtendDoorCoder::decodeProgress},
    {Msg::MovePlease, &UforRFExtendDoorCoder::bare<&RFExtendToUCB::onMovePlease>},
    {Msg::Done, &UforRFExtendDoorCoder::bare<&RFExtendToUCB::onDone>},
    {Msg::Failed, &UforRFExtendDoorCoder::bare<&RFExtendToUCB::onFailed>},
    {Msg::Cancelled, &UforRFExtendDoorCoder::bare<&RFExtendToUCB::onCancelled>},
};

UforRFExtendDoorCoder::UforRFExtendDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforRFExtendDoorCoder::onAbort()
{
    sendRFRunRequest(*this, Msg::Abort, "Send RFExtend Abort ");
}

void UforRFExtendDoorCoder::onRetry()
{
    sendRFRunRequest(*this, Msg::Retry, "Send RFExtend Retry ");
}

void UforRFExtendDoorCoder::onMoved()
{
    // Carries no data of its own: the message id alone tells the other side that the move was
    // made.
    sendRFRunRequest(*this, Msg::Moved, "Send RFExtend Moved ");
}

void UforRFExtendDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforRFExtendDoorCoder", __FILE__, __LINE__);
}

void UforRFExtendDoorCoder::decodeProgress(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received RF Extend Progress ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    // The order here is the wire format. The first and third values are both bool, so exchanging
    // their reads would still compile and would hand the handler swapped flags.
    const bool firstPosition = args.readBool();
    const int progress = args.readInt();
    const bool detected = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onProgress(firstPosition, progress, detected);
}

}  // namespace oisa
