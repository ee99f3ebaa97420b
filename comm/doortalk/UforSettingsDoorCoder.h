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

// The user side's coder of the settings service: requests go to every
// connection of the client door, events reach the stored SettingsToUCB.
class UforSettingsDoorCoder : public UtoSettingsDoor, public oadi::Coder {
public:
    UforSettingsDoorCoder();

    void onModify(OAData::SettingTypes group, std::string text) override;
    void onSave() override;
    void onGetAll(bool reload) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeSaved(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSbList(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTjList(const oadi::StPacket& packet, unsigned int sockId);
    void decodeModified(const oadi::StPacket& packet, unsigned int sockId);
    void decodeGroupModified(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSettings(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = SettingsMsg;
    static const MsgDecoder<UforSettingsDoorCoder, SettingsMsg> kDecoders[6];
};

}  // namespace oisa
