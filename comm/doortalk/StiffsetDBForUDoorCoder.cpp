#include "comm/doortalk/StiffsetDBForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/StiffsetRecord.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

StiffsetDBToUCB::~StiffsetDBToUCB() = default;

UtoStiffsetDBCB::~UtoStiffsetDBCB() = default;

StiffsetDBForUDoorCoder::StiffsetDBForUDoorCoder()
{
    for (int id = 100; id <= 105; ++id) handle(id);
}

void StiffsetDBForUDoorCoder::onStiffsetList(std::list<std::string>& ids,
                                             std::list<unsigned>& counts)
{
    if (ids.size() != counts.size())
        DOORTALK_THROW("RB Name list does not match target count list !");
    oadi::StPacket packet(109);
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
    oadi::StPacket packet(106);
    packet.addArg(static_cast<int>(result));
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetError ");
}

void StiffsetDBForUDoorCoder::sendAck(int requestId, const std::string& id, unsigned count,
                                      OAData::DBResult result)
{
    oadi::StPacket packet(107);
    packet.addArg(requestId);
    packet.addArg(id);
    packet.addArg(static_cast<unsigned long>(count));
    packet.addArg(static_cast<int>(result));
    sendPacket(packet, kNoDestination);
}

void StiffsetDBForUDoorCoder::onStiffsetCopied(const std::string& id, unsigned count,
                                               OAData::DBResult result, bool rename)
{
    sendAck(rename ? 107 : 101, id, count, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetCopied ");
}

void StiffsetDBForUDoorCoder::onStiffsetDeleted(const std::string& id, OAData::DBResult result)
{
    sendAck(102, id, 0, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetDeleted ");
}

void StiffsetDBForUDoorCoder::onStiffsetModified(const std::string& id, unsigned count,
                                                 OAData::DBResult result)
{
    sendAck(104, id, count, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetModified ");
}

void StiffsetDBForUDoorCoder::onStiffsetExported(const std::string& id, OAData::DBResult result)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDBForUDoorCoder::onStiffsetExported begin (StiffsetId = "
                                          << id << " / " << static_cast<int>(result) << ")");
    sendAck(103, id, 0, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDBForUDoorCoder::onStiffsetExported end");
}

void StiffsetDBForUDoorCoder::onStiffsetInfo(const std::string& id, const Rb::Stiffset& rb)
{
    if (rb.getId() != id) DOORTALK_THROW("rb.getId() == StiffsetId");
    oadi::StPacket packet(108);
    addStiffsetRecord(packet, rb);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onStiffsetInfo ");
}

void StiffsetDBForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 100:
        requireHandler(bool(_pCallback), id);
        _pCallback->onListRigidBodies();
        break;
    case 101: decodeCopyStiffset(packet, sockId); break;
    case 102:
    case 105: decodeWorkOnStiffset(packet, sockId); break;
    case 103: decodeExportStiffset(packet, sockId); break;
    case 104: decodeDefStiffset(packet, sockId); break;
    default: badMessageId("StiffsetDBForUDoorCoder", id, __FILE__, __LINE__);
    }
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
    const int msgId = packet.getMsgId();
    if (msgId != 102 && msgId != 105)
        DOORTALK_THROW("Bad StiffsetDBForUDoorCoder::decodeWorkOnStiffset Packet Message Id  " +
                       std::to_string(msgId));
    requireHandler(bool(_pCallback), msgId);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StiffsetDB decodeWorkOnStiffset " << id);
    if (msgId == 102)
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
