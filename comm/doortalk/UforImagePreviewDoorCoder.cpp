/*
 * Sends image preview requests from the user side and receives the one message that comes back.
 * Each request method builds its packet and sends it at once to reservedSockId(), without needing
 * a callback. Notifications go from receivePacket through kDecoders to decodeNotify, which does
 * need _pCallback.
 */
#include "comm/doortalk/UforImagePreviewDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/ImagePreviewMsg.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ServiceData.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// The length of 1 is also stated in the header and must grow with this list.
const MsgDecoder<UforImagePreviewDoorCoder, ImagePreviewMsg>
    UforImagePreviewDoorCoder::kDecoders[] = {
    {Msg::Notify, &UforImagePreviewDoorCoder::decodeNotify},
};

UforImagePreviewDoorCoder::UforImagePreviewDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforImagePreviewDoorCoder::onAbort()
{
    sendBare(*this, Msg::Abort, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview Abort ");
}

void UforImagePreviewDoorCoder::onVisible(int width)
{
    oadi::StPacket packet(msgId(Msg::Visible));
    packet.addArg(width);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview Visible ");
}

void UforImagePreviewDoorCoder::onTarget(int width)
{
    oadi::StPacket packet(msgId(Msg::Target));
    packet.addArg(width);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview Target ");
}

void UforImagePreviewDoorCoder::onShowReflectors(bool show)
{
    oadi::StPacket packet(msgId(Msg::ShowReflectors));
    packet.addArg(show);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview ShowReflectors ");
}

void UforImagePreviewDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforImagePreviewDoorCoder", __FILE__, __LINE__);
}

void UforImagePreviewDoorCoder::decodeNotify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // Only the code is read, so further arguments after it are tolerated.
    args.requireAtLeast(1);
    // Read as a plain int so that a code unknown here reaches the default branch and is ignored.
    const int notify = args.readInt();
    // Applies before the code is examined, so even a notification that would be ignored requires a
    // handler.
    requireHandler(bool(_pCallback), packet.getMsgId());
    switch (notify) {
    case NotifyStart: _pCallback->onStart(); break;
    case NotifyEnd: _pCallback->onEnd(); break;
    default: break;  // no such notification here
    }
}

}  // namespace oisa
