/*
 * Sends the two requests of the part-alignment view and turns its six events into callback calls.
 * Messages with a list are checked against an exact length computed from their leading count
 * before elements are read, so the loops run on a count already matched to the packet. Each
 * decoder finishes parsing before it tests _pCallback and calls it, which means that a bad packet
 * never causes a partial update.
 */
#include "comm/doortalk/UforPartAlignementDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/PartAlignementMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Vector.h"

namespace oisa {

namespace {

// A list size as the service writes it: n of 0 or less is no element. The
// message must hold exactly `fixedArgs + n * perElement` arguments.
std::size_t alignementListSize(ArgReader& args, std::size_t fixedArgs, std::size_t perElement,
                               const char* countText)
{
    const int n = args.readInt();
    // Clamped before the conversion, since a negative int turned into size_t would become a huge
    // count.
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    // args.size() is compared as the length of the whole message, so fixedArgs includes the count
    // just read. With 17 fixed and 4 per element, n = 2 needs 25 arguments, while n = -3 counts as
    // 0 and needs 17.
    if (args.size() != fixedArgs + count * perElement) DOORTALK_THROW(countText);
    return count;
}

// One block of eight consecutive arguments: status, value, then six doubles. decodeData reads two
// of them, and a new field here would also change its fixed total of 17.
struct AlignementGroup {
    StatusData::CSStatus status;
    unsigned short value;
    double v[6];
};

AlignementGroup readAlignementGroup(ArgReader& args)
{
    AlignementGroup g;
    g.status = args.readEnum<StatusData::CSStatus>();
    g.value = args.readUShort();
    for (double& v : g.v) v = args.readDouble();
    return g;
}

}  // namespace

const MsgDecoder<UforPartAlignementDoorCoder, PartAlignementMsg>
    UforPartAlignementDoorCoder::kDecoders[] = {
    {Msg::Error, &UforPartAlignementDoorCoder::decodeError},
    {Msg::InitView, &UforPartAlignementDoorCoder::decodeInitView},
    {Msg::StatusNotify, &UforPartAlignementDoorCoder::decodeStatusNotify},
    {Msg::Data, &UforPartAlignementDoorCoder::decodeData},
    {Msg::Clean3DView, &UforPartAlignementDoorCoder::decodeClean3DView},
    {Msg::CloseView, &UforPartAlignementDoorCoder::decodeCloseView},
};

UforPartAlignementDoorCoder::UforPartAlignementDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforPartAlignementDoorCoder::onAbort()
{
    sendBare(*this, Msg::Abort, reservedSockId());
}

void UforPartAlignementDoorCoder::onApply(const std::string& first, const std::string& second)
{
    oadi::StPacket packet(msgId(Msg::ApplySettings));
    packet.addArg(first);
    packet.addArg(second);
    sendPacket(packet, reservedSockId());
}

void UforPartAlignementDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforPartAlignementDoorCoder::receivePacket begin ( p = "
                                          << &packet << " / sockId = " << sockId
                                          << " / MsgId = " << id << ")");
    // If a decoder throws, the exception skips the "end" trace, so a "begin" without its "end" in
    // the log marks a packet that failed.
    dispatch(*this, kDecoders, packet, sockId, "UforPartAlignementDoorCoder", __FILE__, __LINE__);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforPartAlignementDoorCoder::receivePacket end");
}

void UforPartAlignementDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // Read as a plain int because the value may belong to either of two sets; it is cast to
    // ActionError only once it is known to lie in that range. ActionNoError is inside the range
    // and is therefore reported through onError as well.
    const int error = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    if (error >= ActionNoError && error <= ActionError4)
        _pCallback->onError(static_cast<ActionError>(error));
    else if (error == PartAlignementData::AlignementError)
        _pCallback->onError(PartAlignementData::AlignementError);
    // Any other value is no error of this service.
}

void UforPartAlignementDoorCoder::decodeInitView(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    const std::size_t n = alignementListSize(args, 1, 2, "pLArgs->size() == 1 + 2 * nSize");
    std::list<std::string> rigidBodies;
    std::list<unsigned int> reflectorsCount;
    // The names come first as a block, then the counts, so the two loops cannot be merged. For n =
    // 2 the message is 2, name, name, count, count: five arguments, matching 1 + 2 * 2. Entries at
    // the same position in both lists belong together.
    for (std::size_t i = 0; i < n; ++i) rigidBodies.push_back(args.readText());
    for (std::size_t i = 0; i < n; ++i)
        reflectorsCount.push_back(static_cast<unsigned int>(args.readInt()));
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onInitView(rigidBodies, reflectorsCount);
}

void UforPartAlignementDoorCoder::decodeStatusNotify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto status = args.readEnum<PartAlignementData::Status>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onStatusNotify(status);
}

void UforPartAlignementDoorCoder::decodeData(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // The fixed part is the count plus two groups of eight: 1 + 8 + 8 = 17.
    args.requireAtLeast(17);
    const std::size_t n = alignementListSize(args, 17, 4, "pLArgs->size() == 17 + 4 * nSize");
    std::vector<Vector> targets;
    std::vector<int> properties;
    targets.reserve(n);
    properties.reserve(n);
    // Here the elements are interleaved, unlike in decodeInitView: three coordinates and then the
    // property of the same target. One target makes a message of 21 arguments.
    for (std::size_t k = 0; k < n; ++k) {
        Vector t(3);
        for (int i = 0; i < 3; ++i) t[i] = args.readDouble();
        targets.push_back(t);
        properties.push_back(args.readInt());
    }
    // The groups follow the target list and have the same layout, so only their position tells
    // them apart; the first must be read first.
    const AlignementGroup g1 = readAlignementGroup(args);
    const AlignementGroup g2 = readAlignementGroup(args);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onData(targets, properties, g1.status, g1.value, g1.v[0], g1.v[1], g1.v[2],
                       g1.v[3], g1.v[4], g1.v[5], g2.status, g2.value, g2.v[0], g2.v[1], g2.v[2],
                       g2.v[3], g2.v[4], g2.v[5]);
}

void UforPartAlignementDoorCoder::decodeClean3DView(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // The reader is created only to refuse a message that carries arguments.
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onClean3DView();
}

void UforPartAlignementDoorCoder::decodeCloseView(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onCloseView();
}

}  // namespace oisa
