#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipDirCalibMsg.h"
#include "comm/doortalk/TipDirCalibToUCB.h"
#include "comm/doortalk/UtoTipDirCalibCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the tip-direction calibration service. Requests
// go to the reserved destination.
class UforTipDirCalibDoorCoder : public UtoTipDirCalibDoor, public oadi::Coder {
public:
    UforTipDirCalibDoorCoder();

    void onShot() override;
    void onCancelLastShot() override;
    void onAbort() override;
    void onReset() override;
    void onSave(bool save) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    // Unknown notification values are ignored.
    void decodeNotify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);
    void decodeShotState(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = TipDirCalibMsg;
    static const MsgDecoder<UforTipDirCalibDoorCoder, TipDirCalibMsg> kDecoders[3];
};

}  // namespace oisa
