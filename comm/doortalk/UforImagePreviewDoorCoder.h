#pragma once

#include "comm/doortalk/ImagePreviewMsg.h"
#include "comm/doortalk/ImagePreviewToUCB.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/UtoImagePreviewCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the image preview service: sends the requests to
// the reserved destination and decodes the notification (0 start, 7 end,
// any other value nothing).
class UforImagePreviewDoorCoder : public UtoImagePreviewDoor, public oadi::Coder {
public:
    UforImagePreviewDoorCoder();

    void onAbort() override;
    void onVisible(int width) override;
    void onTarget(int width) override;
    void onShowReflectors(bool show) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeNotify(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = ImagePreviewMsg;
    static const MsgDecoder<UforImagePreviewDoorCoder, ImagePreviewMsg> kDecoders[1];
};

}  // namespace oisa
