#include "comm/doortalk/StiffsetDBForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StiffsetDBMsg.h"
#include "comm/doortalk/StiffsetRecord.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

StiffsetDBToUCB::~StiffsetDBToUCB() = default;

UtoStiffsetDBCB::~UtoStiffsetDBCB() = default;

const MsgDecoder<StiffsetDBForUDoorCoder, StiffsetDBMsg> StiffsetDBForUDoorCoder::kDecoders[] = {
    {Msg::ListRigidBodies, &StiffsetDBForUDoorCoder::bare<&UtoStiffsetDBCB::onListRigidBodies>},
    {Msg::CopyStiffset, &StiffsetDBForUDoorCoder::decodeCopyStiffset},
    {Msg::DelStiffset, &StiffsetDBForUDoorCoder::decodeWorkOnStiffset},
    {Msg::GetStiffset, &StiffsetDBForUDoorCoder::decodeWorkOnStiffset},
    {Msg::ExportStiffset, &StiffsetDBForUDoorCoder::decodeExportStiffset},
    {Msg::DefStiffset, &StiffsetDBForUDoorCoder::decodeDefStiffset},
};

StiffsetDBForUDoorCoder::StiffsetDBForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void StiffsetDBForUDoorCoder::onStiffsetList(std::list<std::string>& ids,
                                             std::list<unsigned>& counts)
{
    if (ids.size() != counts.size())
        DOORTALK_THROW("RB Name list does not match target count list !");
    oadi::StPacket packet(msgId(Msg::StiffsetList));
    addCount(packet, ids.size());
    auto count = counts.begin();
    for (const auto& id : ids) {
        packet.addArg(id);
        packet.addArg(static_cast<unsigned long>(*count++));
    }
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetList ");
}

void StiffsetDBForUDoorCoder::onStiffsetError(OAData::DBResult result)
{
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(result));
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetError ");
}

void StiffsetDBForUDoorCoder::sendAck(Msg request, const std::string& id, unsigned count,
                                      OAData::DBResult result)
{
    oadi::StPacket packet(msgId(Msg::StiffsetAck));
    packet.addArg(msgId(request));
    packet.addArg(id);
    packet.addArg(static_cast<unsigned long>(count));
    packet.addArg(static_cast<int>(result));
    sendPacket(packet, kNoDestination);
}

void StiffsetDBForUDoorCoder::onStiffsetCopied(const std::string& id, unsigned count,
                                               OAData::DBResult result, bool rename)
{
    sendAck(rename ? Msg::RenameStiffset : Msg::CopyStiffset, id, count, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetCopied ");
}

void StiffsetDBForUDoorCoder::onStiffsetDeleted(const std::string& id, OAData::DBResult result)
{
    sendAck(Msg::DelStiffset, id, 0, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetDeleted ");
}

void StiffsetDBForUDoorCoder::onStiffsetModified(const std::string& id, unsigned count,
                                                 OAData::DBResult result)
{
    sendAck(Msg::DefStiffset, id, count, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetModified ");
}

void StiffsetDBForUDoorCoder::onStiffsetExported(const std::string& id, OAData::DBResult result)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDBForUDoorCoder::onStiffsetExported begin (StiffsetId = "
                                          << id << " / " << static_cast<int>(result) << ")");
    sendAck(Msg::ExportStiffset, id, 0, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDBForUDoorCoder::onStiffsetExported end");
}

void StiffsetDBForUDoorCoder::onStiffsetInfo(const std::string& id, const Rb::Stiffset& rb)
{
    if (rb.getId() != id) DOORTALK_THROW("rb.getId() == StiffsetId");
    oadi::StPacket packet(msgId(Msg::StiffsetInfo));
    addStiffsetRecord(packet, rb);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetInfo ");
}

void StiffsetDBForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "StiffsetDBForUDoorCoder", __FILE__, __LINE__);
}

void StiffsetDBForUDoorCoder::decodeCopyStiffset(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    const std::string id = args.readText();
    const std::string sourceId = args.readText();
    const bool rename = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StiffsetDB decodeCopyStiffset " << id << "from src "
                                                                              << sourceId);
    _pCallback->onCopyStiffset(id, sourceId, rename);
}

void StiffsetDBForUDoorCoder::decodeWorkOnStiffset(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string id = args.readText();
    const int msg = packet.getMsgId();
    if (msg != msgId(Msg::DelStiffset) && msg != msgId(Msg::GetStiffset))
        DOORTALK_THROW("Bad StiffsetDBForUDoorCoder::decodeWorkOnStiffset Packet Message Id  " +
                       std::to_string(msg));
    requireHandler(bool(_pCallback), msg);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StiffsetDB decodeWorkOnStiffset " << id);
    if (msg == msgId(Msg::DelStiffset))
        _pCallback->onDelStiffset(id);
    else
        _pCallback->onGetStiffset(id);
}

void StiffsetDBForUDoorCoder::decodeExportStiffset(const oadi::StPacket& packet,
                                                   unsigned int sockId)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDBForUDoorCoder::decodeExportStiffset begin ( MsgId = '"
                                          << packet.getMsgId() << "' / sockId = '" << sockId
                                          << "')");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const std::string id = args.readText();
    const std::string path = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "StiffsetDBForUDoorCoder::decodeExportStiffset : strStiffsetId = " << id);
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "StiffsetDBForUDoorCoder::decodeExportStiffset : strFilePath = " << path);
    _pCallback->onExportStiffset(id, path);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDBForUDoorCoder::decodeExportStiffset end");
}

void StiffsetDBForUDoorCoder::decodeDefStiffset(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(2);
    Rb::Stiffset rb;
    readStiffsetRecord(args, rb);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSetStiffset(rb.getId(), rb);
}

}  // namespace oisa
