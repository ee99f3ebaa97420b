#include "comm/doortalk/ImagePreviewForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

ImagePreviewToUCB::~ImagePreviewToUCB() = default;

UtoImagePreviewCB::~UtoImagePreviewCB() = default;

ImagePreviewForUDoorCoder::ImagePreviewForUDoorCoder()
{
    for (int id : {170, 171, 172, 173}) handle(id);
}

void ImagePreviewForUDoorCoder::sendNotify(ActionNotify notify)
{
    oadi::StPacket packet(174);
    packet.addArg(static_cast<int>(notify));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send ImagePreview Notify " << static_cast<int>(notify));
}

void ImagePreviewForUDoorCoder::onStart()
{
    sendNotify(NotifyStart);
}

void ImagePreviewForUDoorCoder::onEnd()
{
    sendNotify(NotifyEnd);
}

void ImagePreviewForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 170: decodeAbort(packet, sockId); break;
    case 171: decodeVisible(packet, sockId); break;
    case 172: decodeTarget(packet, sockId); break;
    case 173: decodeShowReflectors(packet, sockId); break;
    default: badMessageId("ImagePreviewForUDoorCoder", id, __FILE__, __LINE__);
    }
}

void ImagePreviewForUDoorCoder::decodeAbort(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ImagePreview Abort ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onAbort();
}

void ImagePreviewForUDoorCoder::decodeVisible(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ImagePreview Visible ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const int width = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onVisible(width);
}

void ImagePreviewForUDoorCoder::decodeTarget(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ImagePreview Target ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const int width = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onTarget(width);
}

void ImagePreviewForUDoorCoder::decodeShowReflectors(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ImagePreview ShowReflectors ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool show = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onShowReflectors(show);
}

}  // namespace oisa
