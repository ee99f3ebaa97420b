/*
 * Decodes the image preview requests and reports the start and end of a preview. The constructor
 * registers the ids of kDecoders, and receivePacket looks up the same table to pick a decode
 * method. Each decoder checks the argument count, reads its value, and only then requires and
 * calls the handler in _pCallback. Outgoing events share sendNotify.
 */
#include "comm/doortalk/ImagePreviewForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/ImagePreviewMsg.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

ImagePreviewToUCB::~ImagePreviewToUCB() = default;

UtoImagePreviewCB::~UtoImagePreviewCB() = default;

// One table serves both registration and dispatch, so an id added here is handled in both. The
// array size is fixed in the class declaration and must change with the entries. Notify has no
// entry because this side only sends it.
const MsgDecoder<ImagePreviewForUDoorCoder, ImagePreviewMsg>
    ImagePreviewForUDoorCoder::kDecoders[] = {
    {Msg::Abort, &ImagePreviewForUDoorCoder::decodeAbort},
    {Msg::Visible, &ImagePreviewForUDoorCoder::decodeVisible},
    {Msg::Target, &ImagePreviewForUDoorCoder::decodeTarget},
    {Msg::ShowReflectors, &ImagePreviewForUDoorCoder::decodeShowReflectors},
};

ImagePreviewForUDoorCoder::ImagePreviewForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void ImagePreviewForUDoorCoder::sendNotify(ActionNotify notify)
{
    // Start and end share one message id and differ only in the integer argument.
    oadi::StPacket packet(msgId(Msg::Notify));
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
    dispatch(*this, kDecoders, packet, sockId, "ImagePreviewForUDoorCoder", __FILE__, __LINE__);
}

void ImagePreviewForUDoorCoder::decodeAbort(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ImagePreview Abort ");
    ArgReader args = DOORTALK_ARGS(packet);
    // An abort that carries any argument is refused before the handler is looked at.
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
    // Checked after the arguments, so a malformed packet reports its count error even when no
    // handler is set.
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onVisible(width);
}

void ImagePreviewForUDoorCoder::decodeTarget(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ImagePreview Target ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    // The width reaches the handler as read, with no range check: "-5" arrives as -5.
    const int width = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onTarget(width);
}

void ImagePreviewForUDoorCoder::decodeShowReflectors(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ImagePreview ShowReflectors ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    // Only the exact words pass: "1" or "True" raises an error and the handler is not called.
    const bool show = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onShowReflectors(show);
}

}  // namespace oisa
