#pragma once

#include <string>

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TargetsTrackingMsg.h"
#include "comm/doortalk/TargetsTrackingToUCB.h"
#include "comm/doortalk/UtoTargetsTrackingCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the target-tracking view service: sends the
// requests to the reserved destination and decodes the events. Lists are
// taken whole: 195 needs exactly 19 + 5n arguments, 196 exactly 1 + n (n of
// 0 or less is an empty list).
class UforTargetsTrackingDoorCoder : public UtoTargetsTrackingDoor, public oadi::Coder {
public:
    UforTargetsTrackingDoorCoder();

    void onAbort() override;
    void onFileRecord(const std::string& filePath) override;
    void onFilePause() override;
    // The interface's form keeps its empty default; this one sends 188.
    using UtoTargetsTrackingCB::onFileStop;
    void onFileStop();
    void onIsRecordAllowed() override;
    void onTrigModeChangeConfirm(const bool& confirm, const bool& trigExt) override;
    void onSetSettings(const std::string& settings) override;
    void onAddTarget() override;
    void onAddAllTargets() override;
    void onDelTarget() override;
    void onSelectTarget(const double* const targetCoord) override;
    void onSelectTarget(int targetId) override;

    // The user side's own answers, passed to the stored handler; nothing is
    // sent.
    void onRecordConfirmation(int ret);
    void onRecordFileConfirmation(int ret);
    void onMsgTrigModeChanging(const int& ret);
    void onMsgTrigModeChanged(const int& ret);

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeInitView(const oadi::StPacket& packet, unsigned int sockId);
    void decodeStatusNotify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTargets(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTargetsList(const oadi::StPacket& packet, unsigned int sockId);
    void decodeUpdateSetting(const oadi::StPacket& packet, unsigned int sockId);
    void decodeClean3DView(const oadi::StPacket& packet, unsigned int sockId);
    void decodeWarnBadSearchRaduisSetting(const oadi::StPacket& packet, unsigned int sockId);
    void decodeReflectorAdded(const oadi::StPacket& packet, unsigned int sockId);
    void decodeProbeAct(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRecordAllow(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRecordNotAllow(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTrigModeChanging(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTrigModeChanged(const oadi::StPacket& packet, unsigned int sockId);
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);

private:
    void sendRequest(const oadi::StPacket& packet);

    using Msg = TargetsTrackingMsg;
    static const MsgDecoder<UforTargetsTrackingDoorCoder, TargetsTrackingMsg> kDecoders[14];
};

}  // namespace oisa
