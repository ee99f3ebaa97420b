#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipDBMsg.h"
#include "comm/doortalk/TipDBToUCB.h"
#include "comm/doortalk/UtoTipDBCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the tip-database service. Every event goes to every
// connection; tip names travel unchanged.
class TipDBForUDoorCoder : public TipDBToUDoor, public oadi::Coder {
public:
    TipDBForUDoorCoder();

    // Error "too many values : " + size past 65 535 tips, nothing sent.
    void onTipList(std::list<ProbeTipProperties>& tips) override;
    // Calibration word: 0 "true", 1 "false", any other state "?".
    void onTipListCal(std::list<ProbeTipProperties>& tips) override;
    void onTipError() override;
    void onTipAdded(const std::string& name, bool result) override;
    void onTipDeleted(const std::string& name, bool result) override;
    void onTipModified(const std::string& name, bool result) override;
    void onTipActivated(const std::string& name, double diameter, bool calibrated,
                        bool active) override;
    void onTipInfo(const std::string& name, double diameter, bool calibrated) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    // The acknowledgement 55 of request `requestId` (76, 50 or 51).
    void sendAck(TipDBMsg request, const std::string& name, bool result);

    void decodeWorkOnTip(const oadi::StPacket& packet, unsigned int sockId);
    void decodeDefTip(const oadi::StPacket& packet, unsigned int sockId);
    void decodeModTip(const oadi::StPacket& packet, unsigned int sockId);
    void decodeCalibrateTip(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = TipDBMsg;

    template <void (UtoTipDBCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<TipDBForUDoorCoder, TipDBMsg> kDecoders[8];
};

}  // namespace oisa
