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

// The server's coder of the rigid-body editing service. Every event goes
// to the reserved destination.
class RBEditForUDoorCoder : public RBEditToUDoor, public oadi::Coder {
public:
    RBEditForUDoorCoder();

    // Error "target states do not match target positions" when the lists
    // differ in length, "target position needs 3 components" for a shorter
    // position; nothing is sent.
    void onTargets(bool detected, const double* tipPosition, const double* tipDirection,
                   const std::vector<Vector>& targets,
                   const std::vector<unsigned short>& states) override;
    void onError(RBEditData::Error error) override;
    void onProbeAct(int action) override;
    void onSetRB(const Rb::Stiffset& rb) override;
    void onSaved(std::string id, int nbTargets) override;
    void onImportReflectors(const std::vector<Vector>& reflectors) override;
    void onRefToSensorTransf(const MatrixTH& transform) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeRbId(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRBSave(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSetStatus(const oadi::StPacket& packet, unsigned int sockId);
    void decodeAddTarget(const oadi::StPacket& packet, unsigned int sockId);
    void decodeDelTarget(const oadi::StPacket& packet, unsigned int sockId);
    void decodeImportRef(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = RBEditMsg;

    template <void (UtoRBEditCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<RBEditForUDoorCoder, RBEditMsg> kDecoders[7];
};

}  // namespace oisa
