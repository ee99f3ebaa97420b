/*
 * Turns the user side's rigid-body database calls into packets and turns the service's packets
 * back into calls on the stored handler. Each request is built, sent and forgotten: no pending
 * state is kept, so an answer is matched to its request by the message id that the acknowledgement
 * carries. Incoming packets go from receivePacket through kDecoders to one decoder, which checks
 * the argument count, reads the arguments in wire order, requires a handler and then calls it
 * once.
 */
#include "comm/doortalk/UforStiffsetDBDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "bodies/stiffset/Stiffset.h"
#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StiffsetDBMsg.h"
#include "comm/doortalk/StiffsetRecord.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// The constructor and receivePacket both work from this table, so a new message needs its row
// here. The array bound in the class declaration must change with the number of rows, or the
// definition no longer matches it.
const MsgDecoder<UforStiffsetDBDoorCoder, StiffsetDBMsg> UforStiffsetDBDoorCoder::kDecoders[] = {
    {Msg::Error, &UforStiffsetDBDoorCoder::decodeError},
    {Msg::StiffsetAck, &UforStiffsetDBDoorCoder::decodeStiffsetAck},
    {Msg::StiffsetInfo, &UforStiffsetDBDoorCoder::decodeStiffsetInfo},
    {Msg::StiffsetList, &UforStiffsetDBDoorCoder::decodeStiffsetList},
};

UforStiffsetDBDoorCoder::UforStiffsetDBDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforStiffsetDBDoorCoder::onListRigidBodies()
{
    sendBare(*this, Msg::ListRigidBodies, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onListStiffsets ");
}

void UforStiffsetDBDoorCoder::onCopyStiffset(const std::string& id, const std::string& sourceId,
                                             bool rename)
{
    // Tested before the packet is built, so a copy onto itself never reaches the service.
    if (id == sourceId) DOORTALK_THROW("StiffsetId != StiffsetSrcId");
    oadi::StPacket packet(msgId(Msg::CopyStiffset));
    packet.addArg(id);
    packet.addArg(sourceId);
    // A rename travels as a CopyStiffset request with this flag set; there is no separate rename
    // request here. On the way back the two are told apart by the acknowledged id, not by this
    // flag.
    packet.addArg(rename);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onCopyStiffset ");
}

void UforStiffsetDBDoorCoder::onDelStiffset(const std::string& id)
{
    oadi::StPacket packet(msgId(Msg::DelStiffset));
    packet.addArg(id);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onDelStiffset ");
}

void UforStiffsetDBDoorCoder::onExportStiffset(const std::string& id, const std::string& path)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDB::onExportStiffset begin ( strStiffsetId = '"
                                          << id << "' / strFilePath = '" << path << "')");
    oadi::StPacket packet(msgId(Msg::ExportStiffset));
    packet.addArg(id);
    packet.addArg(path);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "StiffsetDB::onExportStiffset end");
}

void UforStiffsetDBDoorCoder::onGetStiffset(const std::string& id)
{
    oadi::StPacket packet(msgId(Msg::GetStiffset));
    packet.addArg(id);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onGetStiffset ");
}

// Sent as DefStiffset, whose acknowledgement comes back through the default branch of
// decodeStiffsetAck as onStiffsetModified.
void UforStiffsetDBDoorCoder::onSetStiffset(const std::string&, const Rb::Stiffset& rb)
{
    oadi::StPacket packet(msgId(Msg::DefStiffset));
    addStiffsetRecord(packet, rb);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StiffsetDB: onSetStiffset ");
}

void UforStiffsetDBDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforStiffsetDBDoorCoder", __FILE__, __LINE__);
}

void UforStiffsetDBDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto result = args.readEnum<OAData::DBResult>();
    // Checked after the arguments are read, so a malformed packet is reported as such even when no
    // handler is stored. It must stay ahead of the call through _pCallback below.
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StiffsetDB Errer " << static_cast<int>(result));
    _pCallback->onStiffsetError(result);
}

// One message answers five kinds of request. Its first argument names the request being
// acknowledged and selects the handler method; the id, count and result follow in that order.
void UforStiffsetDBDoorCoder::decodeStiffsetAck(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(4);
    const int requestId = args.readInt();
    const std::string id = args.readText();
    // The conversion keeps the bit pattern, so a negative count arrives as a large one: -1 becomes
    // 4294967295 with a 32-bit unsigned.
    const unsigned count = static_cast<unsigned>(args.readInt());
    const auto result = args.readEnum<OAData::DBResult>();
    const auto request = static_cast<Msg>(requestId);
    // The cast above accepts any integer, so this list is what limits the ids. It also guarantees
    // that the default branch of the switch means DefStiffset; an id added here without its own
    // case would be reported as a modification.
    if (request != Msg::CopyStiffset && request != Msg::RenameStiffset &&
        request != Msg::DelStiffset && request != Msg::ExportStiffset &&
        request != Msg::DefStiffset)
        DOORTALK_THROW("Bad message aknowledged : " + std::to_string(requestId));
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StiffsetDB decodeStiffsetAck "
                                          << requestId << " " << id << " "
                                          << static_cast<int>(result));
    switch (request) {
    case Msg::CopyStiffset: _pCallback->onStiffsetCopied(id, count, result, false); break;
    case Msg::RenameStiffset: _pCallback->onStiffsetCopied(id, count, result, true); break;
    // Deletion and export have no use for the count, but it is still read because the result comes
    // after it.
    case Msg::DelStiffset: _pCallback->onStiffsetDeleted(id, result); break;
    case Msg::ExportStiffset: _pCallback->onStiffsetExported(id, result); break;
    default: _pCallback->onStiffsetModified(id, count, result); break;
    }
}

void UforStiffsetDBDoorCoder::decodeStiffsetInfo(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(2);
    Rb::Stiffset rb;
    readStiffsetRecord(args, rb);
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StiffsetDB decodeStiffsetInfo " << rb.getId());
    _pCallback->onStiffsetInfo(rb.getId(), rb);
}

void UforStiffsetDBDoorCoder::decodeStiffsetList(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // The count is followed by id and count pairs, so three entries need 1 + 2 * 3 = 7 arguments.
    const unsigned short n = args.readCount(1, 2, "pLArgs->size() == 1+2*nbStiffset");
    // The two lists are parallel: the n-th count belongs to the n-th id, so both must grow in the
    // same pass.
    std::list<std::string> ids;
    std::list<unsigned> counts;
    for (unsigned short i = 0; i < n; ++i) {
        ids.push_back(args.readText());
        counts.push_back(static_cast<unsigned>(args.readInt()));
    }
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StiffsetDB decodeStiffsetList " << n);
    _pCallback->onStiffsetList(ids, counts);
}

}  // namespace oisa
