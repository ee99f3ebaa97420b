#pragma once

#include "comm/doortalk/OAData.h"

namespace oadi {
class Coder;
class StPacket;
}

namespace oisa {

// Message 36279, the measured point: one layout for the measurement and the
// reflector services. Point x, y, z, direction x, y, z (5 decimals each),
// then the probe mode.
const int kMeasuredPointMsgId = 36279;

struct MeasuredPoint {
    double point[3];
    double direction[3];
    OAData::ProbeMode mode;
};

void encodeMeasuredPoint(oadi::StPacket& packet, const double* point, const double* direction,
                         OAData::ProbeMode mode);
// The same packet sent through the coder's door to `destSockId`.
void sendMeasuredPoint(oadi::Coder& coder, const double* point, const double* direction,
                       OAData::ProbeMode mode, unsigned int destSockId);
// Exactly 7 arguments ("pLArgs->size() == 7").
MeasuredPoint decodeMeasuredPoint(const oadi::StPacket& packet);

}  // namespace oisa
