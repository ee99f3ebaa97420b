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

// The server's coder of the stereo-calibration service. Every event goes to
// the reserved destination (every connection when none is reserved).
class StereoCalibForUDoorCoder : public StereoCalibToUDoor, public oadi::Coder {
public:
    StereoCalibForUDoorCoder();

    void onStart() override;
    void onError(StereoCalibData::Error error) override;
    void onInfo(double value) override;
    void onModeSet(OAData::SensorCalibMode mode, const double first[3],
                   const double second[3]) override;
    // Each point sends its first two components: Error "progress point needs
    // 2 components" for a shorter one, or "too many values : " + size, and
    // nothing is sent.
    void onProgress(int value, bool flag, std::vector<Vector>& first, std::vector<Vector>& second,
                    bool last) override;
    // Error "new measure vector needs 3 components" for a shorter vector,
    // and nothing is sent.
    void OnNewMeasure(bool bDetected, unsigned int calibPercent, unsigned int brickPercent,
                      bool isInsideBox1, const Vector& box1, double box1Value, bool isInsideBox2,
                      const Vector& box2, double box2Value, Vector vCA, Vector vCB, Vector vCC,
                      Vector vCD, bool isDazzled) override;
    void onSuspended(bool suspended) override;
    void onChangeBar(std::string bar, int value) override;
    void onCompute() override;
    void onDone(bool ok, double first, double second) override;
    void onFailed() override;
    void onSaved(bool saved) override;
    void onResetDone(bool done) override;
    void onEnd() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeSuspend(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSetMode(const oadi::StPacket& packet, unsigned int sockId);
    void decodeAbort(const oadi::StPacket& packet, unsigned int sockId);
    void decodeReset(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSave(const oadi::StPacket& packet, unsigned int sockId);

private:
    void sendNotify(ActionNotify notify);

    using Msg = StereoCalibMsg;
    static const MsgDecoder<StereoCalibForUDoorCoder, StereoCalibMsg> kDecoders[5];
};

}  // namespace oisa
