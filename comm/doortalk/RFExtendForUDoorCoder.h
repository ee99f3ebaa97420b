#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RFExtendMsg.h"
#include "comm/doortalk/RFExtendToUCB.h"
#include "comm/doortalk/UtoRFExtendCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the reference-frame extension service. Every event
// goes to the reserved destination. Ids 110, 111 and 113 to 115 are shared
// with the detector service: the two are never added to one door.
class RFExtendForUDoorCoder : public RFExtendToUDoor, public oadi::Coder {
public:
    RFExtendForUDoorCoder();

    void onProgress(bool firstPosition, int progress, bool detected) override;
    void onMovePlease() override;
    void onDone() override;
    void onFailed() override;
    void onCancelled() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

private:
    using Msg = RFExtendMsg;

    template <void (UtoRFExtendCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<RFExtendForUDoorCoder, RFExtendMsg> kDecoders[3];
};

}  // namespace oisa
