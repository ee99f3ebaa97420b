/*
 * Sends the progress and the outcome of a reference-frame detection to the reserved destination
 * and turns the retry and abort requests into calls on the handler in _pCallback. Only progress
 * has arguments; the three outcomes are told apart by message id alone.
 */
#include "comm/doortalk/RFDetectorForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RFDetectorMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

RFDetectorToUCB::~RFDetectorToUCB() = default;

UtoRFDetectorCB::~UtoRFDetectorCB() = default;

// Neither request has arguments, so bare is instantiated once per handler method and no decode
// method is needed.
const MsgDecoder<RFDetectorForUDoorCoder, RFDetectorMsg> RFDetectorForUDoorCoder::kDecoders[] = {
    {Msg::Retry, &RFDetectorForUDoorCoder::bare<&UtoRFDetectorCB::onRetry>},
    {Msg::Abort, &RFDetectorForUDoorCoder::bare<&UtoRFDetectorCB::onAbort>},
};

RFDetectorForUDoorCoder::RFDetectorForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

// The value is sent as given, without clamping to 0 to 100, so the -100 used while no detection is
// counted reaches the user side.
void RFDetectorForUDoorCoder::onProgress(int progress, bool detected)
{
    oadi::StPacket packet(msgId(Msg::Progress));
    packet.addArg(progress);
    packet.addArg(detected);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector onProgress " << progress << " " << detected);
}

void RFDetectorForUDoorCoder::onDone()
{
    sendBare(*this, Msg::Done, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Done ");
}

void RFDetectorForUDoorCoder::onFailed()
{
    sendBare(*this, Msg::Failed, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Failed ");
}

void RFDetectorForUDoorCoder::onCancelled()
{
    sendBare(*this, Msg::Cancelled, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send RFDetector Cancelled ");
}

void RFDetectorForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "RFDetectorForUDoorCoder", __FILE__, __LINE__);
}

}  // namespace oisa
