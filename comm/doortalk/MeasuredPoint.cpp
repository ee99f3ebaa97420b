#include "comm/doortalk/MeasuredPoint.h"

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
    const double values[6] = {point[0],     point[1],     point[2],
                              direction[0], direction[1], direction[2]};
    const int modeValue = static_cast<int>(mode);
    coder.sendNumbers(kMeasuredPointMsgId, values, 6, 5, &modeValue, 1, destSockId);
}

MeasuredPoint decodeMeasuredPoint(const oadi::StPacket& packet)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(7);
    MeasuredPoint m;
    for (double& v : m.point) v = args.readDouble();
    for (double& v : m.direction) v = args.readDouble();
    m.mode = args.readEnum<OAData::ProbeMode>();
    return m;
}

}  // namespace oisa
