/*
 * Writes, sends and reads the measured point message. The encoder and the sender must keep the
 * same order and precision, since the decoder relies on position alone: point, direction, mode.
 */
#include "comm/doortalk/MeasuredPoint.h"

#include <list>
#include <string>

#include "comm/doortalk/ArgReader.h"
#include "comm/oadi/Coder.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

void encodeMeasuredPoint(oadi::StPacket& packet, const double* point, const double* direction,
                         OAData::ProbeMode mode)
{
    for (int i = 0; i < 3; ++i) packet.addArg(point[i], 5);
    for (int i = 0; i < 3; ++i) packet.addArg(direction[i], 5);
    packet.addArg(static_cast<int>(mode));
}

void sendMeasuredPoint(oadi::Coder& coder, const double* point, const double* direction,
                       OAData::ProbeMode mode, unsigned int destSockId)
{
    // The two vectors are joined because sendNumbers takes one array of doubles: six values at
    // precision 5, then one integer.
    const double values[6] = {point[0],     point[1],     point[2],
                              direction[0], direction[1], direction[2]};
    const int modeValue = static_cast<int>(mode);
    coder.sendNumbers(kMeasuredPointMsgId, values, 6, 5, &modeValue, 1, destSockId);
}

MeasuredPoint decodeMeasuredPoint(const oadi::StPacket& packet)
{
    const std::list<std::string>& args = *packet.getListArgs();
    // The reader is made only on a mismatch, where requireExactly throws, so the walk below never
    // passes the end.
    if (args.size() != 7) DOORTALK_ARGS(packet).requireExactly(7);
    // The seven in one walk, read as ArgReader reads them.
    MeasuredPoint m;
    auto it = args.begin();
    for (double& v : m.point) v = argToDouble(*it++);
    for (double& v : m.direction) v = argToDouble(*it++);
    m.mode = static_cast<OAData::ProbeMode>(argToInt(*it));
    return m;
}

}  // namespace oisa
