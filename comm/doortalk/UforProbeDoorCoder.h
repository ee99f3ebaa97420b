#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ProbeMsg.h"
#include "comm/doortalk/ProbeToUCB.h"
#include "comm/doortalk/UtoProbeCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the probe-button service: 66 to 69 call the stored ProbeToUCB, whatever
// arguments they carry.
class UforProbeDoorCoder : public UtoProbeDoor, public oadi::Coder {
public:
    UforProbeDoorCoder();

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

private:
    using Msg = ProbeMsg;

    template <void (ProbeToUCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<UforProbeDoorCoder, ProbeMsg> kDecoders[4];
};

}  // namespace oisa
