#pragma once

#include <vector>

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ReflectorMsg.h"
#include "comm/doortalk/ReflectorToUCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the reflector service: every event goes to the
// reserved destination; the measured point is the measurement service's
// message 36279.
class ReflectorForUDoorCoder : public ReflectorToUDoor, public oadi::Coder {
public:
    ReflectorForUDoorCoder();

    // Error "reflector properties do not match positions", nothing sent,
    // unless there is one property per position.
    void onTargets(bool probeDetected, double* const tipPosition, double* const tipDirection,
                   const std::vector<Vector>& reflectors,
                   const std::vector<unsigned short>& properties, int selected) override;
    void onStartMeasure(double* const point) override;
    void onError(ReflectorData::Error error) override;
    void onMeasure(double* const position, double* const direction,
                   OAData::ProbeMode mode) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeReqMeasure(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = ReflectorMsg;
    static const MsgDecoder<ReflectorForUDoorCoder, ReflectorMsg> kDecoders[1];
};

}  // namespace oisa
