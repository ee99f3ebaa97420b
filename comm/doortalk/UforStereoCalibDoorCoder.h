#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StereoCalibMsg.h"
#include "comm/doortalk/StereoCalibToUCB.h"
#include "comm/doortalk/UtoStereoCalibCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the stereo-calibration service. Requests go to
// the reserved destination.
class UforStereoCalibDoorCoder : public UtoStereoCalibDoor, public oadi::Coder {
public:
    UforStereoCalibDoorCoder();

    void onSetMode(OAData::SensorCalibMode mode) override;
    void onSuspend() override;
    void onAbort() override;
    void onReset() override;
    void onSave(bool save) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    // Notify values other than 0 and 2 to 7 are ignored.
    void decodeNotify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);
    // Exactly 5 + 2k + 2m arguments, k and m whole numbers up to 65 535.
    void decodeProgress(const oadi::StPacket& packet, unsigned int sockId);
    void decodeChangeBar(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSuspended(const oadi::StPacket& packet, unsigned int sockId);
    void decodeResetDone(const oadi::StPacket& packet, unsigned int sockId);
    void decodeModeSet(const oadi::StPacket& packet, unsigned int sockId);
    // Exactly 26 arguments.
    void decodeNewMeasure(const oadi::StPacket& packet, unsigned int sockId);
    void decodeInfo(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = StereoCalibMsg;
    static const MsgDecoder<UforStereoCalibDoorCoder, StereoCalibMsg> kDecoders[9];
};

}  // namespace oisa
