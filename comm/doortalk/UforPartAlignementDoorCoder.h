#pragma once

#include <string>

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/PartAlignementMsg.h"
#include "comm/doortalk/PartAlignementToUCB.h"
#include "comm/doortalk/UtoPartAlignementCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the part-alignment view service: sends the
// requests to the reserved destination and decodes the events. Lists are
// taken whole: 213 needs exactly 1 + 2n arguments, 215 exactly 17 + 4n (n of
// 0 or less is an empty list).
class UforPartAlignementDoorCoder : public UtoPartAlignementDoor, public oadi::Coder {
public:
    UforPartAlignementDoorCoder();

    void onAbort() override;
    void onApply(const std::string& first, const std::string& second) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeError(const oadi::StPacket& packet, unsigned int sockId);
    void decodeInitView(const oadi::StPacket& packet, unsigned int sockId);
    void decodeStatusNotify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeData(const oadi::StPacket& packet, unsigned int sockId);
    void decodeClean3DView(const oadi::StPacket& packet, unsigned int sockId);
    void decodeCloseView(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = PartAlignementMsg;
    static const MsgDecoder<UforPartAlignementDoorCoder, PartAlignementMsg> kDecoders[6];
};

}  // namespace oisa
