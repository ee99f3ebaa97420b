#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StiffsetDBMsg.h"
#include "comm/doortalk/StiffsetDBToUCB.h"
#include "comm/doortalk/UtoStiffsetDBCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the rigid-body database service. Requests go to
// every connection of the client door.
class UforStiffsetDBDoorCoder : public UtoStiffsetDBDoor, public oadi::Coder {
public:
    UforStiffsetDBDoorCoder();

    void onListRigidBodies() override;
    // Error "StiffsetId != StiffsetSrcId" for equal ids, nothing sent.
    void onCopyStiffset(const std::string& id, const std::string& sourceId, bool rename) override;
    void onDelStiffset(const std::string& id) override;
    void onExportStiffset(const std::string& id, const std::string& path) override;
    void onGetStiffset(const std::string& id) override;
    // Only the record of `rb` travels.
    void onSetStiffset(const std::string& id, const Rb::Stiffset& rb) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);
    void decodeStiffsetAck(const oadi::StPacket& packet, unsigned int sockId);
    void decodeStiffsetInfo(const oadi::StPacket& packet, unsigned int sockId);
    void decodeStiffsetList(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = StiffsetDBMsg;
    static const MsgDecoder<UforStiffsetDBDoorCoder, StiffsetDBMsg> kDecoders[4];
};

}  // namespace oisa
