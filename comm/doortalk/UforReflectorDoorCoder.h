#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ReflectorMsg.h"
#include "comm/doortalk/ReflectorToUCB.h"
#include "comm/doortalk/UtoReflectorCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the reflector service: sends the measure request
// to the reserved destination and decodes the events.
class UforReflectorDoorCoder : public UtoReflectorDoor, public oadi::Coder {
public:
    UforReflectorDoorCoder();

    void onDetectTarget(double* const point) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeStartMeasure(const oadi::StPacket& packet, unsigned int sockId);
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);
    // Exactly 9 + 4n arguments for n reflectors (none for n of 0 or less).
    void decodeTargets(const oadi::StPacket& packet, unsigned int sockId);
    void decodeMeasure(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = ReflectorMsg;
    static const MsgDecoder<UforReflectorDoorCoder, ReflectorMsg> kDecoders[4];
};

}  // namespace oisa
