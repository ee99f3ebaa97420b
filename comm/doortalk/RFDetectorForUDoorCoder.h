#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RFDetectorMsg.h"
#include "comm/doortalk/RFDetectorToUCB.h"
#include "comm/doortalk/UtoRFDetectorCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the reference-frame detector service. Every event
// goes to the reserved destination. Ids 110, 111 and 113 to 115 are shared
// with the extension service: the two are never added to one door.
class RFDetectorForUDoorCoder : public RFDetectorToUDoor, public oadi::Coder {
public:
    RFDetectorForUDoorCoder();

    void onProgress(int progress, bool detected) override;
    void onDone() override;
    void onFailed() override;
    void onCancelled() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

private:
    using Msg = RFDetectorMsg;

    template <void (UtoRFDetectorCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<RFDetectorForUDoorCoder, RFDetectorMsg> kDecoders[2];
};

}  // namespace oisa
