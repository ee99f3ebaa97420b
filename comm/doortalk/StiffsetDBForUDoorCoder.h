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

// The server's coder of the rigid-body database service. Every event goes
// to every connection.
class StiffsetDBForUDoorCoder : public StiffsetDBToUDoor, public oadi::Coder {
public:
    StiffsetDBForUDoorCoder();

    // Error "RB Name list does not match target count list !" for lists of
    // different lengths, and nothing is sent.
    void onStiffsetList(std::list<std::string>& ids, std::list<unsigned>& counts) override;
    void onStiffsetError(OAData::DBResult result) override;
    void onStiffsetCopied(const std::string& id, unsigned count, OAData::DBResult result,
                          bool rename) override;
    void onStiffsetDeleted(const std::string& id, OAData::DBResult result) override;
    void onStiffsetModified(const std::string& id, unsigned count,
                            OAData::DBResult result) override;
    void onStiffsetExported(const std::string& id, OAData::DBResult result) override;
    // Error "rb.getId() == StiffsetId" when the ids differ, nothing sent.
    void onStiffsetInfo(const std::string& id, const Rb::Stiffset& rb) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void sendAck(StiffsetDBMsg request, const std::string& id, unsigned count,
                 OAData::DBResult result);

    void decodeCopyStiffset(const oadi::StPacket& packet, unsigned int sockId);
    void decodeWorkOnStiffset(const oadi::StPacket& packet, unsigned int sockId);
    void decodeExportStiffset(const oadi::StPacket& packet, unsigned int sockId);
    void decodeDefStiffset(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = StiffsetDBMsg;

    template <void (UtoStiffsetDBCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<StiffsetDBForUDoorCoder, StiffsetDBMsg> kDecoders[6];
};

}  // namespace oisa
