#include "comm/doortalk/UforImagePreviewDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/ServiceData.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

UforImagePreviewDoorCoder::UforImagePreviewDoorCoder()
{
    handle(174);
}

void UforImagePreviewDoorCoder::onAbort()
{
    sendPacket(oadi::StPacket(170), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview Abort ");
}

void UforImagePreviewDoorCoder::onVisible(int width)
{
    oadi::StPacket packet(171);
    packet.addArg(width);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview Visible ");
}

void UforImagePreviewDoorCoder::onTarget(int width)
{
    oadi::StPacket packet(172);
    packet.addArg(width);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview Target ");
}

void UforImagePreviewDoorCoder::onShowReflectors(bool show)
{
    oadi::StPacket packet(173);
    packet.addArg(show);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview ShowReflectors ");
}

void UforImagePreviewDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 174: decodeNotify(packet, sockId); break;
    default: badMessageId("UforImagePreviewDoorCoder", id, __FILE__, __LINE__);
    }
}

void UforImagePreviewDoorCoder::decodeNotify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    const int notify = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    switch (notify) {
    case NotifyStart: _pCallback->onStart(); break;
    case NotifyEnd: _pCallback->onEnd(); break;
    default: break;  // no such notification here
    }
}

}  // namespace oisa
