#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/RBEditMsg.h"
#include "comm/doortalk/RBEditToUCB.h"
#include "comm/doortalk/UtoRBEditCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the rigid-body editing service. Requests go to
// the reserved destination.
class UforRBEditDoorCoder : public UtoRBEditDoor, public oadi::Coder {
public:
    UforRBEditDoorCoder();

    void onRBId(std::string id) override;
    void onSave(Rb::Stiffset& rb) override;
    void onAbort() override;
    void onStatus(RBEditData::Status status) override;
    void onImportReflectors(std::string path) override;
    void onAddTarget(const double* position) override;
    void onDelTarget(int targetId) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    // Exactly 8 + 4n arguments (n of 0 or less: 8).
    void decodeTargets(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRBEdited(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRBSaved(const oadi::StPacket& packet, unsigned int sockId);
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);
    void decodeProbeAct(const oadi::StPacket& packet, unsigned int sockId);
    // Exactly 1 + 3n arguments.
    void decodeImportReflectors(const oadi::StPacket& packet, unsigned int sockId);
    // Exactly 2 + rows * columns arguments; a matrix other than 4 x 4 fails
    // with "Bad matrix dimesions".
    void decodeRefToSensorTransf(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = RBEditMsg;
    static const MsgDecoder<UforRBEditDoorCoder, RBEditMsg> kDecoders[7];
};

}  // namespace oisa
