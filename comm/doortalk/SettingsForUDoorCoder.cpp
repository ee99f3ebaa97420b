/*
 * Reports the state and contents of the settings to the user side and passes its save, modify and
 * get requests to the handler in _pCallback. Unlike the rigid-body and reference-frame coders, it
 * sends its events with kNoDestination, not to the reserved destination. Requests are decoded
 * through kDecoders, and no decoder sends an answer itself: answers go out when the event methods
 * are called.
 */
#include "comm/doortalk/SettingsForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/SettingsMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

SettingsToUCB::~SettingsToUCB() = default;

UtoSettingsCB::~UtoSettingsCB() = default;

// Save has no arguments and goes through bare; the other two need their own decoders. The class
// declaration fixes the number of entries at 3.
const MsgDecoder<SettingsForUDoorCoder, SettingsMsg> SettingsForUDoorCoder::kDecoders[] = {
    {Msg::Save, &SettingsForUDoorCoder::bare<&UtoSettingsCB::onSave>},
    {Msg::Modify, &SettingsForUDoorCoder::decodeModify},
    {Msg::Get, &SettingsForUDoorCoder::decodeGet},
};

SettingsForUDoorCoder::SettingsForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

// Reports one settings group under the id GroupModified. The overload with a single bool has its
// own id, Modified, so the receiver does not have to tell them apart by argument count.
void SettingsForUDoorCoder::onModified(OAData::SettingTypes group, bool modified)
{
    oadi::StPacket packet(msgId(Msg::GroupModified));
    packet.addArg(static_cast<int>(group));
    packet.addArg(modified);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onModified group "
                                          << static_cast<int>(group) << " " << modified);
}

void SettingsForUDoorCoder::onModified(bool saved)
{
    oadi::StPacket packet(msgId(Msg::Modified));
    packet.addArg(saved);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onModified " << saved);
}

void SettingsForUDoorCoder::onScaleBarList(std::list<std::string>& first,
                                           std::list<std::string>& second)
{
    // Only the first length travels: the decoder splits the rest in halves.
    if (first.size() != second.size()) DOORTALK_THROW("scale-bar lists differ in length");
    oadi::StPacket packet(msgId(Msg::SbList));
    // With lists A, B and C, D the packet holds 2, A, B, C, D, and the receiver gives the first
    // two names to the first list. Lists of 1 and 3 names would give the same total but be split
    // wrongly.
    addCount(packet, first.size());
    for (const auto& name : first) packet.addArg(name);
    for (const auto& name : second) packet.addArg(name);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onScaleBarList");
}

// An empty list is sent as a zero count, so the receiver can tell that there are no trajectories.
void SettingsForUDoorCoder::onTrajectoryList(std::list<std::string>& trajectories)
{
    oadi::StPacket packet(msgId(Msg::TjList));
    addCount(packet, trajectories.size());
    for (const auto& name : trajectories) packet.addArg(name);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onTrajectoryList");
}

// The whole text of the group travels as one argument after the group number, the same order that
// decodeModify reads.
void SettingsForUDoorCoder::onSettings(OAData::SettingTypes group, std::string text)
{
    oadi::StPacket packet(msgId(Msg::Settings));
    packet.addArg(static_cast<int>(group));
    packet.addArg(text);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onSettings");
}

void SettingsForUDoorCoder::onSaved(bool result)
{
    oadi::StPacket packet(msgId(Msg::Saved));
    packet.addArg(result);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Settings onSaved " << result);
}

void SettingsForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "SettingsForUDoorCoder", __FILE__, __LINE__);
}

void SettingsForUDoorCoder::decodeModify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // Group and text are read in separate statements because C++ does not fix the order in which
    // call arguments are evaluated; reading both inside the onModify call could swap them.
    const auto group = args.readEnum<OAData::SettingTypes>();
    std::string text = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onModify(group, std::move(text));
}

void SettingsForUDoorCoder::decodeGet(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Get Settings ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool reload = args.readBool();
    // The flag is already read here, so a packet with the wrong number of arguments is dealt with
    // before the handler's presence matters.
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onGetAll(reload);
}

}  // namespace oisa
