/*
 * Declares the extension coder, which sends through the overridden request methods and receives
 * through receivePacket. Events with arguments need a decode method of their own; those without go
 * through bare.
 */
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

// The user side's coder of the reference-frame extension service. Requests
// go to the reserved destination.
class UforRFExtendDoorCoder : public UtoRFExtendDoor, public oadi::Coder {
public:
    UforRFExtendDoorCoder();

    void onAbort() override;
    void onRetry() override;
    void onMoved() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeProgress(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = RFExtendMsg;

    // Taking the handler method as a template argument gives one decoder per event without writing
    // a method for each.
    template <void (RFExtendToUCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    // Must equal the number of rows in the definition, which leaves its own bound open. With too
    // small a number the table does not compile; with too large a one the spare entries are empty.
    static const MsgDecoder<UforRFExtendDoorCoder, RFExtendMsg> kDecoders[5];
};

}  // namespace oisa
