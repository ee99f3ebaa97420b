/*
 * Sends the events of a reference-frame extension, which acquires two positions with a move
 * between them, and passes the user's requests to the handler in _pCallback. No step order is
 * enforced here: each event is sent when called and each request is forwarded as it comes.
 */
#include "comm/doortalk/RFExtendForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RFExtendMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

RFExtendToUCB::~RFExtendToUCB() = default;

UtoRFExtendCB::~UtoRFExtendCB() = default;

// Retry and abort have the same ids as in the detector service, 110 and 111; Moved, 120, exists
// only here.
const MsgDecoder<RFExtendForUDoorCoder, RFExtendMsg> RFExtendForUDoorCoder::kDecoders[] = {
    {Msg::Retry, &RFExtendForUDoorCoder::bare<&UtoRFExtendCB::onRetry>},
    {Msg::Abort, &RFExtendForUDoorCoder::bare<&UtoRFExtendCB::onAbort>},
    {Msg::Moved, &RFExtendForUDoorCoder::bare<&UtoRFExtendCB::onMoved>},
};

RFExtendForUDoorCoder::RFExtendForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

// The position flag comes first, so this layout differs from the detector's progress message,
// which also has another id: 121 here, 112 there.
void RFExtendForUDoorCoder::onProgress(bool firstPosition, int progress, bool detected)
{
    oadi::StPacket packet(msgId(Msg::Progress));
    packet.addArg(firstPosition);
    packet.addArg(progress);
    packet.addArg(detected);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend onProgress " << firstPosition << " "
                                                                     << progress << " " << detected);
}

// Asks for the move between the two positions; the user side reports it with the Moved request,
// which the table routes to onMoved.
void RFExtendForUDoorCoder::onMovePlease()
{
    sendBare(*this, Msg::MovePlease, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend MovePlease ");
}

void RFExtendForUDoorCoder::onDone()
{
    sendBare(*this, Msg::Done, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend Done ");
}

void RFExtendForUDoorCoder::onFailed()
{
    sendBare(*this, Msg::Failed, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend Failed ");
}

void RFExtendForUDoorCoder::onCancelled()
{
    sendBare(*this, Msg::Cancelled, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send MoveRFExtend Cancelled ");
}

void RFExtendForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "RFExtendForUDoorCoder", __FILE__, __LINE__);
}

}  // namespace oisa
