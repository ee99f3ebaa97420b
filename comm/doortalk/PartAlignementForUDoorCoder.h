#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/PartAlignementMsg.h"
#include "comm/doortalk/PartAlignementToUCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the part-alignment view service: every event goes
// to the reserved destination.
class PartAlignementForUDoorCoder : public PartAlignementToUDoor, public oadi::Coder {
public:
    PartAlignementForUDoorCoder();

    // Error "lRigidBodies.size() == lReflectorsCount.size()", nothing sent,
    // for lists of different lengths.
    void onInitView(std::list<std::string>& rigidBodies,
                    std::list<unsigned int>& reflectorsCount) override;
    void onError(PartAlignementData::Error error) override;
    void onError(ActionError error) override;
    void onStatusNotify(const PartAlignementData::Status& status) override;
    // Error, nothing sent, unless there is one property per target.
    void onData(const std::vector<Vector>& targets, const std::vector<int>& properties,
                const StatusData::CSStatus& status1, unsigned short value1, double a1, double b1,
                double c1, double d1, double e1, double f1, const StatusData::CSStatus& status2,
                unsigned short value2, double a2, double b2, double c2, double d2, double e2,
                double f2) override;
    void onClean3DView() override;
    void onCloseView() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeApplySettings(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = PartAlignementMsg;

    template <void (UtoPartAlignementCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<PartAlignementForUDoorCoder, PartAlignementMsg> kDecoders[2];
};

}  // namespace oisa
