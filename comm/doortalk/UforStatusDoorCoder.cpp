/*
 * Asks for the device status and turns status events into typed calls on _pCallback. The request
 * carries no data and returns at once; whatever the other side reports arrives as separate packets
 * through receivePacket. There kDecoders picks a decoder by message id, and the decoder checks the
 * argument count, converts the values and calls the handler. No status is kept here, so a handler
 * that needs the latest value has to store it.
 */
#include "comm/doortalk/UforStatusDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <cstdint>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StatusMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// Message and decoder are paired only by these rows. All decoders have the same signature, so a
// row with the wrong method would compile and read the packet as another kind of status.
const MsgDecoder<UforStatusDoorCoder, StatusMsg> UforStatusDoorCoder::kDecoders[] = {
    {Msg::ProbeStatus, &UforStatusDoorCoder::decodeProbeStatus},
    {Msg::ProbeDetectStatus, &UforStatusDoorCoder::decodeProbeDetectStatus},
    {Msg::SensorStatus, &UforStatusDoorCoder::decodeSensorStatus},
    {Msg::TipStatus, &UforStatusDoorCoder::decodeTipStatus},
    {Msg::CSStatus, &UforStatusDoorCoder::decodeCSStatus},
    {Msg::Warming, &UforStatusDoorCoder::decodeWarming},
    {Msg::LowBattery, &UforStatusDoorCoder::decodeLowBattery},
};

UforStatusDoorCoder::UforStatusDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforStatusDoorCoder::onGetStatus()
{
    // Sent without a chosen destination, unlike the coders that address the reserved socket.
    sendBare(*this, Msg::GetStatus, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Get Status ");
}

void UforStatusDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforStatusDoorCoder", __FILE__, __LINE__);
}

void UforStatusDoorCoder::decodeProbeStatus(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    // The integer on the wire becomes the enum type here, so the handler deals only in StatusData
    // types. The detect, sensor and tip decoders follow the same steps with their own enum.
    const auto status = args.readEnum<StatusData::ProbeStatus>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // The enum is cast back to int so that the trace shows the number that was sent.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Probe Status " << static_cast<int>(status));
    _pCallback->onProbeStatus(status);
}

void UforStatusDoorCoder::decodeProbeDetectStatus(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto status = args.readEnum<StatusData::ProbeDetectStatus>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Probe Detect Status " << static_cast<int>(status));
    _pCallback->onProbeDetectStatus(status);
}

void UforStatusDoorCoder::decodeSensorStatus(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto status = args.readEnum<StatusData::SensorStatus>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Sensor Status " << static_cast<int>(status));
    _pCallback->onSensorStatus(status);
}

void UforStatusDoorCoder::decodeTipStatus(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto status = args.readEnum<StatusData::TipStatus>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Tip Status " << static_cast<int>(status));
    _pCallback->onTipStatus(status);
}

void UforStatusDoorCoder::decodeCSStatus(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // Status and count are read in separate statements because C++ does not fix the order in which
    // call arguments are evaluated. Two reads inside the call could take the values the wrong way
    // round.
    const auto status = args.readEnum<StatusData::CSStatus>();
    const unsigned short count = args.readUShort();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive CS Status " << static_cast<int>(status));
    _pCallback->onCSStatus(status, count);
}

void UforStatusDoorCoder::decodeWarming(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    // The value is passed on as received, without a range check, so the handler must cope with any
    // int.
    const int value = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Warming " << value);
    _pCallback->onWarming(value);
}

// Takes two arguments, the identifier and the percentage. The identifier is read as a signed int
// and then widened by way of 32 bits: -2 on the wire becomes 4294967294. Converted directly, it
// would gain extra high bits where unsigned long has 64.
void UforStatusDoorCoder::decodeLowBattery(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // The 32-bit pattern of the identifier, however its sign was written.
    const unsigned long id = static_cast<std::uint32_t>(args.readInt());
    const unsigned short percent = args.readUShort();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive LowBattery " << percent);
    _pCallback->onLowBattery(id, percent);
}

}  // namespace oisa
