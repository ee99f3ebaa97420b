#pragma once

#include "comm/doortalk/ProbeToUCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the probe-button service: every event goes to every
// connection. It registers no id.
class ProbeForUDoorCoder : public ProbeToUDoor, public oadi::Coder {
public:
    void onProbeOk() override;
    void onProbeCancel() override;
    void onProbeOkLong() override;
    void onProbeCancelLong() override;

    // No door hands it a packet: the unknown-id error.
    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;
};

}  // namespace oisa
