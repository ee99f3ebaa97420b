/*
 * Declares a coder with two faces: the overrides of the request interface send packets, while
 * receivePacket takes events and leads through kDecoders to decodeProgress or to an instance of
 * bare.
 */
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

// The user side's coder of the reference-frame detector service. Requests
// go to the reserved destination.
class UforRFDetectorDoorCoder : public UtoRFDetectorDoor, public oadi::Coder {
public:
    UforRFDetectorDoorCoder();

    void onAbort() override;
    void onRetry() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeProgress(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = RFDetectorMsg;

    // The handler method is a template argument, so each instance is an ordinary member with the
    // decoder signature and fits a table row.
    template <void (RFDetectorToUCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    // The definition omits the bound and so takes this one: a fifth row does not compile until the
    // number is raised, and a removed row would leave an empty last entry.
    static const MsgDecoder<UforRFDetectorDoorCoder, RFDetectorMsg> kDecoders[4];
};

}  // namespace oisa
