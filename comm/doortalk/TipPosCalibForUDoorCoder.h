/*
 * Declares a coder that is both the event interface the calibration code calls and the packet
 * receiver the transport calls. The two halves meet in _pCallback, inherited from
 * TipPosCalibToUDoor: events do not need it, requests do.
 */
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

// The server's coder of the tip-position calibration service. Every event
// goes to the reserved destination.
class TipPosCalibForUDoorCoder : public TipPosCalibToUDoor, public oadi::Coder {
public:
    TipPosCalibForUDoorCoder();

    void onStart(bool useTrajectory) override;
    void onError(ActionError error) override;
    void onProgress(int percent, bool first, bool second, const Euler& firstAngles,
                    const Euler& secondAngles) override;
    void onSuspended(bool suspended) override;
    void onCompute() override;
    void onDone(bool result, double value) override;
    void onFailed() override;
    void onSaved(bool saved) override;
    void onResetDone(bool done) override;
    void onEnd() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeSuspend(const oadi::StPacket& packet, unsigned int sockId);
    void decodeAbort(const oadi::StPacket& packet, unsigned int sockId);
    void decodeReset(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSave(const oadi::StPacket& packet, unsigned int sockId);

private:
    // For codes without further values; onStart and onDone append arguments and so build their
    // packets themselves.
    void sendNotify(ActionNotify notify);

    using Msg = TipPosCalibMsg;
    // The length is part of the type, so it has to change together with the rows in the source
    // file.
    static const MsgDecoder<TipPosCalibForUDoorCoder, TipPosCalibMsg> kDecoders[4];
};

}  // namespace oisa
