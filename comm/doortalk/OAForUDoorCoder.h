#pragma once

#include <string>

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/OAMsg.h"
#include "comm/doortalk/OAToUCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the application-control service: its on...
// operations send the events, its decoders call the stored UtoOACB.
//
// Events go to every connection, except 9 and 17, which go to the reserved
// destination. While the handler of an identification request (8) runs, the
// requesting connection is reserved, so the answer 17 reaches it alone; an
// answer "identified" then marks that connection identified on the server
// door (an oadi::CommServer). The reservation found before is restored
// afterwards. An answer 9 other than 0 releases the reservation.
class OAForUDoorCoder : public OAToUDoor, public oadi::Coder {
public:
    OAForUDoorCoder();

    void onIdentify(bool identified, IdentificationError error) override;
    void onActionAccept(OAData::Actions action, OAData::Accept accept) override;
    void onReferenceFrame(const std::string& name, bool flag) override;
    void onInfoAction(OAData::Actions action, int state) override;
    void onModeSet(OAData::OmbrelMode mode) override;
    void onSuperUserInfo(bool console, bool images, bool logImages) override;
    void onAdvice(OAData::OAMessages message, const std::string& text, bool strong) override;
    void onUserLevel(int level) override;
    void onRelay(std::string text) override;
    void onObjectToDetectSet(std::string sId, bool flag, OAData::SetDetectResult result) override;
    void onFrequencySet(double frequency) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeShutdown(const oadi::StPacket& packet, unsigned int sockId);
    void decodeAction(const oadi::StPacket& packet, unsigned int sockId);
    void decodeMode(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSetFrequency(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSetReferenceFrame(const oadi::StPacket& packet, unsigned int sockId);
    void decodeView(const oadi::StPacket& packet, unsigned int sockId);
    void decodeIdentify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSetStandBy(const oadi::StPacket& packet, unsigned int sockId);
    void decodeRelay(const oadi::StPacket& packet, unsigned int sockId);
    void decodeFile(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSetObjectToDetect(const oadi::StPacket& packet, unsigned int sockId);

private:
    // The identification request being handled, if any.
    bool _bIdentifying = false;
    unsigned int _nIdentifyingSockId = 0;
    std::string _sIdentifyingName;
    std::string _sIdentifyingVersion;

    using Msg = OAMsg;

    template <void (UtoOACB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<OAForUDoorCoder, OAMsg> kDecoders[12];
};

}  // namespace oisa
