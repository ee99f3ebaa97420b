/*
 * Sends reflector positions, measurement starts, errors and measured points to the user side, and
 * turns a measure request into a detection call on the handler in _pCallback. Most events build
 * their packet here and go to the reserved destination. A measured point is left to
 * sendMeasuredPoint and is sent with kNoDestination instead.
 */
#include "comm/doortalk/ReflectorForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ReflectorMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Vector.h"

namespace oisa {

ReflectorToUCB::~ReflectorToUCB() = default;

UtoReflectorCB::~UtoReflectorCB() = default;

// Id 160 is used in both directions: received, it is ReqMeasure and is decoded here; sent, it is
// StartMeasure. Only the direction tells them apart.
const MsgDecoder<ReflectorForUDoorCoder, ReflectorMsg> ReflectorForUDoorCoder::kDecoders[] = {
    {Msg::ReqMeasure, &ReflectorForUDoorCoder::decodeReqMeasure},
};

ReflectorForUDoorCoder::ReflectorForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void ReflectorForUDoorCoder::onTargets(bool probeDetected, double* const tipPosition,
                                       double* const tipDirection,
                                       const std::vector<Vector>& reflectors,
                                       const std::vector<unsigned short>& properties,
                                       int selected)
{
    // Only the number of positions is sent, so a properties list of another length would shift the
    // selected index that follows it.
    if (properties.size() != reflectors.size())
        DOORTALK_THROW("reflector properties do not match positions");
    oadi::StPacket packet(msgId(Msg::Targets));
    packet.addArg(probeDetected);
    // Tip position and direction alternate axis by axis, and are read from both pointers even when
    // the probe is not detected.
    for (int i = 0; i < 3; ++i) {
        packet.addArg(tipPosition[i], 5);
        packet.addArg(tipDirection[i], 5);
    }
    packet.addArg(static_cast<int>(reflectors.size()));
    for (const Vector& r : reflectors)
        for (int i = 0; i < 3; ++i) packet.addArg(r[i], 5);
    for (unsigned short p : properties) packet.addArg(static_cast<int>(p));
    // Its place depends on the count. Counting arguments from 0, it is number 8 + 4 * n: with 2
    // reflectors, the count is argument 7, coordinates are 8 to 13, properties 14 and 15, and the
    // selected index 16.
    packet.addArg(selected);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Reflector onTargets " << (probeDetected ? 1 : 0) << " "
                                                                  << reflectors.size());
}

// The pointer must refer to three doubles, as no length comes with it.
void ReflectorForUDoorCoder::onStartMeasure(double* const point)
{
    oadi::StPacket packet(msgId(Msg::StartMeasure));
    for (int i = 0; i < 3; ++i) packet.addArg(point[i], 5);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Reflector Measure Start ");
}

void ReflectorForUDoorCoder::onError(ReflectorData::Error error)
{
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Reflector Error ");
}

void ReflectorForUDoorCoder::onMeasure(double* const position, double* const direction,
                                       OAData::ProbeMode mode)
{
    // The measure stream goes to every client; the rest to the requester.
    sendMeasuredPoint(*this, position, direction, mode, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Reflector onMeasure "
                                          << position[0] << " " << position[1] << " "
                                          << position[2] << " shotMode "
                                          << static_cast<int>(mode));
}

void ReflectorForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "ReflectorForUDoorCoder", __FILE__, __LINE__);
}

// Takes exactly the three coordinates of the point to detect. They are held in a local array, so
// the handler can use its address only until onDetectTarget returns.
void ReflectorForUDoorCoder::decodeReqMeasure(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Reflector measure request ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    double point[3];
    for (double& v : point) v = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onDetectTarget(point);
}

}  // namespace oisa
