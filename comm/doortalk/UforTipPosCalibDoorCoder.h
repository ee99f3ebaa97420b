#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipPosCalibMsg.h"
#include "comm/doortalk/TipPosCalibToUCB.h"
#include "comm/doortalk/UtoTipPosCalibCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the tip-position calibration service. Requests
// go to the reserved destination.
class UforTipPosCalibDoorCoder : public UtoTipPosCalibDoor, public oadi::Coder {
public:
    UforTipPosCalibDoorCoder();

    void onSuspend() override;
    void onAbort() override;
    void onReset() override;
    void onSave(bool save) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    // Unknown notification values are ignored.
    void decodeNotify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);
    // Strict numbers: Error "Bad number argument " + text for a text that is
    // not wholly a number.
    void decodeProgress(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSuspended(const oadi::StPacket& packet, unsigned int sockId);
    void decodeResetDone(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = TipPosCalibMsg;
    static const MsgDecoder<UforTipPosCalibDoorCoder, TipPosCalibMsg> kDecoders[5];
};

}  // namespace oisa
