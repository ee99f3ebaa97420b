#pragma once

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
};

}  // namespace oisa
