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

// The server's coder of the tip-direction calibration service. Every event
// goes to the reserved destination. The shot, cancel, abort and reset
// requests ignore their arguments.
class TipDirCalibForUDoorCoder : public TipDirCalibToUDoor, public oadi::Coder {
public:
    TipDirCalibForUDoorCoder();

    void onStart() override;
    void onError(ActionError error) override;
    void onShotState(int taken, int needed) override;
    void onCompute() override;
    void onDone(bool result) override;
    void onFailed() override;
    void onSaved(bool saved) override;
    void onEnd() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeSave(const oadi::StPacket& packet, unsigned int sockId);

private:
    void sendNotify(ActionNotify notify);
    using Msg = TipDirCalibMsg;

    template <void (UtoTipDirCalibCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<TipDirCalibForUDoorCoder, TipDirCalibMsg> kDecoders[5];
};

}  // namespace oisa
