#include "comm/doortalk/PartAlignementForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/PartAlignementMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Vector.h"

namespace oisa {

PartAlignementToUCB::~PartAlignementToUCB() = default;

UtoPartAlignementCB::~UtoPartAlignementCB() = default;

namespace {

void addAlignementGroup(oadi::StPacket& packet, StatusData::CSStatus status, unsigned short value,
                        std::initializer_list<double> values)
{
    packet.addArg(static_cast<int>(status));
    packet.addArg(static_cast<int>(value));
    for (double v : values) packet.addArg(v, 5);
}

}  // namespace

const MsgDecoder<PartAlignementForUDoorCoder, PartAlignementMsg>
    PartAlignementForUDoorCoder::kDecoders[] = {
    {Msg::Abort, &PartAlignementForUDoorCoder::bare<&UtoPartAlignementCB::onAbort>},
    {Msg::ApplySettings, &PartAlignementForUDoorCoder::decodeApplySettings},
};

PartAlignementForUDoorCoder::PartAlignementForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void PartAlignementForUDoorCoder::onInitView(std::list<std::string>& rigidBodies,
                                             std::list<unsigned int>& reflectorsCount)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onInitView begin");
    if (rigidBodies.size() != reflectorsCount.size())
        DOORTALK_THROW("lRigidBodies.size() == lReflectorsCount.size()");
    oadi::StPacket packet(msgId(Msg::InitView));
    packet.addArg(static_cast<int>(rigidBodies.size()));
    for (const std::string& name : rigidBodies) packet.addArg(name);
    for (unsigned int count : reflectorsCount) packet.addArg(static_cast<int>(count));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onInitView end");
}

void PartAlignementForUDoorCoder::onError(PartAlignementData::Error error)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onError begin");
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onError end");
}

void PartAlignementForUDoorCoder::onError(ActionError error)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onError begin");
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onError end");
}

void PartAlignementForUDoorCoder::onStatusNotify(const PartAlignementData::Status& status)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onStatusNotify begin (eStatus ="
                                          << static_cast<int>(status) << ")");
    oadi::StPacket packet(msgId(Msg::StatusNotify));
    packet.addArg(static_cast<int>(status));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onStatusNotify end");
}

void PartAlignementForUDoorCoder::onData(const std::vector<Vector>& targets,
                                         const std::vector<int>& properties,
                                         const StatusData::CSStatus& status1,
                                         unsigned short value1, double a1, double b1, double c1,
                                         double d1, double e1, double f1,
                                         const StatusData::CSStatus& status2,
                                         unsigned short value2, double a2, double b2, double c2,
                                         double d2, double e2, double f2)
{
    if (targets.size() != properties.size())
        DOORTALK_THROW("targets.size() == properties.size()");
    oadi::StPacket packet(msgId(Msg::Data));
    packet.addArg(static_cast<int>(targets.size()));
    for (std::size_t k = 0; k < targets.size(); ++k) {
        for (int i = 0; i < 3; ++i) packet.addArg(targets[k][i], 5);
        packet.addArg(properties[k]);
    }
    addAlignementGroup(packet, status1, value1, {a1, b1, c1, d1, e1, f1});
    addAlignementGroup(packet, status2, value2, {a2, b2, c2, d2, e2, f2});
    sendPacket(packet, reservedSockId());
}

void PartAlignementForUDoorCoder::onClean3DView()
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onClean3DView begin");
    sendBare(*this, Msg::Clean3DView, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onClean3DView end");
}

void PartAlignementForUDoorCoder::onCloseView()
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onCloseView begin");
    sendBare(*this, Msg::CloseView, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::onCloseView end");
}

void PartAlignementForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "PartAlignementForUDoorCoder", __FILE__, __LINE__);
}

void PartAlignementForUDoorCoder::decodeApplySettings(const oadi::StPacket& packet,
                                                      unsigned int sockId)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::decodeApplySettings begin ( p = "
                                          << &packet << " / sockId =" << sockId << " )");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const std::string first = args.readText();
    const std::string second = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onApply(first, second);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "PartAlignementForUDoorCoder::decodeApplySettings end");
}

}  // namespace oisa
