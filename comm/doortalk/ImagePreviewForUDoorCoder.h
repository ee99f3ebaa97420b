#pragma once

#include "comm/doortalk/ImagePreviewMsg.h"
#include "comm/doortalk/ImagePreviewToUCB.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ServiceData.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the image preview service: decodes the requests and
// sends the start and the end as one notification, to the reserved
// destination.
class ImagePreviewForUDoorCoder : public ImagePreviewToUDoor, public oadi::Coder {
public:
    ImagePreviewForUDoorCoder();

    void onStart() override;
    void onEnd() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeAbort(const oadi::StPacket& packet, unsigned int sockId);
    void decodeVisible(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTarget(const oadi::StPacket& packet, unsigned int sockId);
    void decodeShowReflectors(const oadi::StPacket& packet, unsigned int sockId);

private:
    void sendNotify(ActionNotify notify);

    using Msg = ImagePreviewMsg;
    static const MsgDecoder<ImagePreviewForUDoorCoder, ImagePreviewMsg> kDecoders[4];
};

}  // namespace oisa
