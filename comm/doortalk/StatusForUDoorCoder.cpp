#include "comm/doortalk/StatusForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <boost/pointer_cast.hpp>
#include <cstdint>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StatusMsg.h"
#include "comm/oadi/CommServer.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

StatusToUCB::~StatusToUCB() = default;

UtoStatusCB::~UtoStatusCB() = default;

const MsgDecoder<StatusForUDoorCoder, StatusMsg> StatusForUDoorCoder::kDecoders[] = {
    {Msg::GetStatus, &StatusForUDoorCoder::decodeGetStatus},
};

StatusForUDoorCoder::StatusForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

bool StatusForUDoorCoder::requesterPresent(unsigned int sockId) const
{
    // Requests pass the server door only from identified connections, and
    // the record ends with the connection.
    if (auto server = boost::dynamic_pointer_cast<oadi::CommServer>(_pCommDoor))
        return server->isIdentified(sockId);
    return true;
}

void StatusForUDoorCoder::endReplyCycle()
{
    for (bool& sent : _bSent) sent = false;
    releaseDestSocket();
}

unsigned int StatusForUDoorCoder::replyDestination(ReplyStatus status)
{
    const unsigned int reserved = reservedSockId();
    if (reserved == kNoDestination) return kNoDestination;
    if (!requesterPresent(reserved)) {
        LOG4CPLUS_DEBUG(g_doorTalkLogger, "Status requester " << reserved << " has left");
        endReplyCycle();
        return kNoDestination;
    }
    if (_bSent[status]) return kNoDestination;
    _bSent[status] = true;
    bool all = true;
    for (bool sent : _bSent) all = all && sent;
    if (all) endReplyCycle();
    return reserved;
}

void StatusForUDoorCoder::onProbeStatus(StatusData::ProbeStatus status)
{
    oadi::StPacket packet(msgId(Msg::ProbeStatus));
    packet.addArg(static_cast<int>(status));
    sendPacket(packet, replyDestination(ReplyProbe));
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Status ");
}

void StatusForUDoorCoder::onProbeDetectStatus(StatusData::ProbeDetectStatus status)
{
    oadi::StPacket packet(msgId(Msg::ProbeDetectStatus));
    packet.addArg(static_cast<int>(status));
    sendPacket(packet, replyDestination(ReplyProbeDetect));
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Probe Detect Status ");
}

void StatusForUDoorCoder::onSensorStatus(StatusData::SensorStatus status)
{
    oadi::StPacket packet(msgId(Msg::SensorStatus));
    packet.addArg(static_cast<int>(status));
    sendPacket(packet, replyDestination(ReplySensor));
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Sensor Status ");
}

void StatusForUDoorCoder::onTipStatus(StatusData::TipStatus status)
{
    oadi::StPacket packet(msgId(Msg::TipStatus));
    packet.addArg(static_cast<int>(status));
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Tip Status ");
}

void StatusForUDoorCoder::onCSStatus(StatusData::CSStatus status, unsigned short count)
{
    oadi::StPacket packet(msgId(Msg::CSStatus));
    packet.addArg(static_cast<int>(status));
    packet.addArg(static_cast<int>(count));
    sendPacket(packet, replyDestination(ReplyCS));
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send CS Status " << static_cast<int>(status));
}

void StatusForUDoorCoder::onWarming(int value)
{
    oadi::StPacket packet(msgId(Msg::Warming));
    packet.addArg(value);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Warming ");
}

void StatusForUDoorCoder::onLowBattery(unsigned long id, unsigned short percent)
{
    oadi::StPacket packet(msgId(Msg::LowBattery));
    packet.addArg(static_cast<int>(static_cast<std::uint32_t>(id)));
    packet.addArg(static_cast<int>(percent));
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send onLowBattery " << percent);
}

void StatusForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "StatusForUDoorCoder", __FILE__, __LINE__);
}

void StatusForUDoorCoder::decodeGetStatus(const oadi::StPacket& packet, unsigned int sockId)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Get Status ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    reserveDestSockId(sockId);
    _pCallback->onGetStatus();
}

}  // namespace oisa
