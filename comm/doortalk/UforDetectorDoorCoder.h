/*
 * Declares the receiving end of the measurement service, which sends nothing itself: packets enter
 * by receivePacket and leave as calls on the callback held by the base class.
 */
#pragma once

#include "comm/doortalk/DetectorMsg.h"
#include "comm/doortalk/DetectorToUCB.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/UtoDetectorCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the measurement service: decodes the events and
// calls the stored DetectorToUCB.
class UforDetectorDoorCoder : public UtoDetectorDoor, public oadi::Coder {
public:
    UforDetectorDoorCoder();

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeMeasure(const oadi::StPacket& packet, unsigned int sockId);
    void decodePose(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRfPose(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = DetectorMsg;

    // Taking the handler as a template argument gives each argumentless event its own function
    // with the signature the table expects.
    template <void (DetectorToUCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<UforDetectorDoorCoder, DetectorMsg> kDecoders[5];
};

}  // namespace oisa
