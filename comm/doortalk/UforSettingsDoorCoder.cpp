/*
 * Carries settings requests out and settings events in. Requests are sent with kNoDestination
 * instead of a reserved socket, and none of them waits for an answer: results come back later as
 * separate packets. Those enter at receivePacket, are matched against kDecoders and end in a call
 * on _pCallback. Each decoder fixes the argument count first, reads in wire order, and checks the
 * handler before tracing and calling it.
 */
#include "comm/doortalk/UforSettingsDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/SettingsMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

const MsgDecoder<UforSettingsDoorCoder, SettingsMsg> UforSettingsDoorCoder::kDecoders[] = {
    {Msg::Saved, &UforSettingsDoorCoder::decodeSaved},
    {Msg::SbList, &UforSettingsDoorCoder::decodeSbList},
    {Msg::TjList, &UforSettingsDoorCoder::decodeTjList},
    {Msg::Modified, &UforSettingsDoorCoder::decodeModified},
    {Msg::GroupModified, &UforSettingsDoorCoder::decodeGroupModified},
    {Msg::Settings, &UforSettingsDoorCoder::decodeSettings},
};

UforSettingsDoorCoder::UforSettingsDoorCoder()
{
    handleAll(*this, kDecoders);
}

// The group travels as its integer value, followed by the text. decodeSettings reads the same pair
// in the same order for the opposite direction.
void UforSettingsDoorCoder::onModify(OAData::SettingTypes group, std::string text)
{
    oadi::StPacket packet(msgId(Msg::Modify));
    packet.addArg(static_cast<int>(group));
    packet.addArg(text);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onModify");
}

void UforSettingsDoorCoder::onSave()
{
    sendBare(*this, Msg::Save, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onSave");
}

// The flag is the request's only argument. The settings themselves arrive through decodeSettings,
// one group per packet.
void UforSettingsDoorCoder::onGetAll(bool reload)
{
    oadi::StPacket packet(msgId(Msg::Get));
    packet.addArg(reload);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onGetAll " << reload);
}

void UforSettingsDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforSettingsDoorCoder", __FILE__, __LINE__);
}

void UforSettingsDoorCoder::decodeSaved(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool result = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Settings Saved " << result);
    _pCallback->onSaved(result);
}

// The two lists come one after the other, not in pairs: the count, all texts of the first list,
// then all of the second. For a count of 2 that is 1 + 2 * 2 = 5 arguments, with the second list
// starting at the fourth.
void UforSettingsDoorCoder::decodeSbList(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // The arguments of readCount mirror the formula in the message: one fixed argument and two per
    // item.
    const unsigned short n = args.readCount(1, 2, "pLArgs->size() == 1 + 2*nbItems");
    std::list<std::string> first;
    std::list<std::string> second;
    for (unsigned short i = 0; i < n; ++i) first.push_back(args.readText());
    for (unsigned short i = 0; i < n; ++i) second.push_back(args.readText());
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Settings SbList");
    // Both lists have n entries and may be empty; entries at the same place in each were sent
    // under the same index.
    _pCallback->onScaleBarList(first, second);
}

void UforSettingsDoorCoder::decodeTjList(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // Exactly the announced list: nothing is read past it.
    const unsigned short n = args.readCount(1, 1, "pLArgs->size() == 1 + nbItems");
    // A count of 3 needs 4 arguments in total; a count of 0 delivers an empty list.
    std::list<std::string> trajectories;
    for (unsigned short i = 0; i < n; ++i) trajectories.push_back(args.readText());
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Settings tjList");
    _pCallback->onTrajectoryList(trajectories);
}

void UforSettingsDoorCoder::decodeModified(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool saved = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Settings Modified " << saved);
    // This is the overload with one flag, for the settings as a whole; decodeGroupModified calls
    // the one that also names a group.
    _pCallback->onModified(saved);
}

void UforSettingsDoorCoder::decodeGroupModified(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // The group must be read before the flag, as each read moves on to the next argument.
    const auto group = args.readEnum<OAData::SettingTypes>();
    const bool modified = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Settings roup Modified "
                                          << static_cast<int>(group) << " " << modified);
    _pCallback->onModified(group, modified);
}

void UforSettingsDoorCoder::decodeSettings(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const auto group = args.readEnum<OAData::SettingTypes>();
    std::string text = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // Only the group is traced, not the text. The trace also stands before the call that moves the
    // text away.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Settings " << static_cast<int>(group));
    // The text is not used again here, so it is moved to spare a copy of what may be a long
    // string.
    _pCallback->onSettings(group, std::move(text));
}

}  // namespace oisa
