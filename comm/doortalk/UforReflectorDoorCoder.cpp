/*
 * Sends a target point to the reflector service and decodes its events for _pCallback. Incoming
 * packets go from receivePacket through kDecoders to one decode method per message. Each decoder
 * reads its arguments into locals first, then checks for a handler and calls it, so the handler
 * does not see a half-read message. The target list is the only message of variable length, and
 * its size is checked against its own count before the list is read.
 */
#include "comm/doortalk/UforReflectorDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <vector>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/ReflectorMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Vector.h"

namespace oisa {

const MsgDecoder<UforReflectorDoorCoder, ReflectorMsg> UforReflectorDoorCoder::kDecoders[] = {
    {Msg::StartMeasure, &UforReflectorDoorCoder::decodeStartMeasure},
    {Msg::Error, &UforReflectorDoorCoder::decodeError},
    {Msg::Targets, &UforReflectorDoorCoder::decodeTargets},
    {Msg::MeasuredPoint, &UforReflectorDoorCoder::decodeMeasure},
};

UforReflectorDoorCoder::UforReflectorDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforReflectorDoorCoder::onDetectTarget(double* const point)
{
    oadi::StPacket packet(msgId(Msg::ReqMeasure));
    // The point must refer to at least three doubles, since the loop reads them without a further
    // check.
    for (int i = 0; i < 3; ++i) packet.addArg(point[i], 5);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Reflector Measure Request ");
}

void UforReflectorDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforReflectorDoorCoder", __FILE__, __LINE__);
}

void UforReflectorDoorCoder::decodeStartMeasure(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Reflector measure start ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    double point[3];
    for (double& v : point) v = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // The array lives on this stack frame, so a handler that needs the point after it returns must
    // copy the values.
    _pCallback->onStartMeasure(point);
}

void UforReflectorDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Reflector Error ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto error = args.readEnum<ReflectorData::Error>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onError(error);
}

// The fixed part is one detection flag, six tip values, the count and the selected index, nine in
// all. Each reflector adds three coordinates and one property. Two reflectors therefore take 9 + 4
// * 2 = 17 arguments: 1 + 6 + 1 + 6 + 2 + 1.
void UforReflectorDoorCoder::decodeTargets(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Reflector Targets ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(9);
    const bool probeDetected = args.readBool();
    double tipPosition[3];
    double tipDirection[3];
    // Position and direction arrive interleaved by axis: position x, direction x, position y,
    // direction y and so on. Two separate loops would mix the two vectors.
    for (int i = 0; i < 3; ++i) {
        tipPosition[i] = args.readDouble();
        tipDirection[i] = args.readDouble();
    }
    const int n = args.readInt();
    // A negative count becomes 0 before the conversion to an unsigned type; converted directly, -1
    // would turn into a huge size.
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    // The whole list or nothing: exactly 9 + 4n arguments.
    if (args.size() != 9 + 4 * count) DOORTALK_THROW("pLArgs->size() == 9 + 4 * nSize");
    std::vector<Vector> reflectors;
    std::vector<unsigned short> properties;
    // Memory is reserved only after the count has been compared with the number of arguments
    // received.
    reflectors.reserve(count);
    properties.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        Vector r(3);
        for (int i = 0; i < 3; ++i) r[i] = args.readDouble();
        reflectors.push_back(r);
    }
    // The properties follow as a block after all the coordinates, so they need a second loop.
    // Entry k of this list belongs to reflector k.
    for (std::size_t k = 0; k < count; ++k) properties.push_back(args.readUShort());
    const int selected = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onTargets(probeDetected, tipPosition, tipDirection, reflectors, properties,
                          selected);
}

void UforReflectorDoorCoder::decodeMeasure(const oadi::StPacket& packet, unsigned int)
{
    // Reading the arguments is left to decodeMeasuredPoint; this method adds the trace and the
    // delivery.
    MeasuredPoint m = decodeMeasuredPoint(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Reflector measure "
                                          << m.point[0] << " " << m.point[1] << " " << m.point[2]
                                          << " shotMode " << static_cast<int>(m.mode));
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onMeasure(m.point, m.direction, m.mode);
}

}  // namespace oisa
