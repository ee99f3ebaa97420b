#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/SettingsMsg.h"
#include "comm/doortalk/SettingsToUCB.h"
#include "comm/doortalk/UtoSettingsCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the settings service. Every event goes to every
// connection. Group texts travel unchanged; they are never parsed here.
class SettingsForUDoorCoder : public SettingsToUDoor, public oadi::Coder {
public:
    SettingsForUDoorCoder();

    void onModified(OAData::SettingTypes group, bool modified) override;
    void onModified(bool saved) override;
    // Error "scale-bar lists differ in length" (the second length does not
    // travel) or "too many values : " + size, and nothing is sent.
    void onScaleBarList(std::list<std::string>& first, std::list<std::string>& second) override;
    void onTrajectoryList(std::list<std::string>& trajectories) override;
    void onSettings(OAData::SettingTypes group, std::string text) override;
    void onSaved(bool result) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeModify(const oadi::StPacket& packet, unsigned int sockId);
    void decodeGet(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = SettingsMsg;

    template <void (UtoSettingsCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<SettingsForUDoorCoder, SettingsMsg> kDecoders[3];
};

}  // namespace oisa
