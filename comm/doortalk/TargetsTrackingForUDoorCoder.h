#pragma once

#include <string>
#include <vector>

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TargetsTrackingMsg.h"
#include "comm/doortalk/TargetsTrackingToUCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the target-tracking view service: decodes the
// requests and sends the events to the reserved destination.
class TargetsTrackingForUDoorCoder : public TargetsTrackingToUDoor, public oadi::Coder {
public:
    TargetsTrackingForUDoorCoder();
    ~TargetsTrackingForUDoorCoder() override;

    // Error, nothing sent, unless the three target lists have one length and
    // the transformation six values.
    void onTargets(bool probeDetected, const Vector& tipCoords, const Vector& tipDir,
                   const std::vector<Vector>& targets, const std::vector<int>& targetProp,
                   const std::vector<int>& targetIds, int targetSelected, int targetSelectedId,
                   const Vector& targetSelectedCoords,
                   std::vector<double> refToSensorTransf) override;
    void onUpdateTargetsList(const std::vector<std::string>& targetsList) override;
    void onUpdateSettings(const std::string& settings) override;
    void onStatusNotify(const TargetsTrackingData::Status& status) override;
    void onClean3DView() override;
    void onInitView() override;
    void onError(ActionError error) override;
    void onProbeAct(int buttonId) override;
    void onWarnBadSearchRaduisSetting(double distanceMin, int targetId) override;
    void onReflectorAdded(const bool& added, const double& distance) override;
    void onTrigModeChanging(const bool& trigExt) override;
    void onTrigModeChanged(const bool& trigExt) override;
    void onRecordAllow() override;
    void onRecordNotAllow(double distanceMin, int targetId) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeAddTarget(const oadi::StPacket& packet, unsigned int sockId);
    void decodeAddAllTargets(const oadi::StPacket& packet, unsigned int sockId);
    void decodeDelTarget(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSelectTargetId(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSelectTargetCoord(const oadi::StPacket& packet, unsigned int sockId);
    void decodeFileRecord(const oadi::StPacket& packet, unsigned int sockId);
    void decodeFilePause(const oadi::StPacket& packet, unsigned int sockId);
    void decodeFileStop(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSetSetting(const oadi::StPacket& packet, unsigned int sockId);
    void decodeIsRecordAllowed(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTrigModeChangeConfirm(const oadi::StPacket& packet, unsigned int sockId);

private:
    void sendEvent(const oadi::StPacket& packet);

    using Msg = TargetsTrackingMsg;

    template <void (UtoTargetsTrackingCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<TargetsTrackingForUDoorCoder, TargetsTrackingMsg> kDecoders[12];
};

}  // namespace oisa
