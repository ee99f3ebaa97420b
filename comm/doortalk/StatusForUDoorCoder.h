#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StatusMsg.h"
#include "comm/doortalk/StatusToUCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The server's coder of the status service. A status request reserves the
// requesting connection: the probe, probe-detection, sensor and
// coordinate-system statuses then go to it alone, each once; the fourth
// distinct one ends the cycle. A status repeated during the cycle, and every
// other event, goes to every connection. A cycle whose connection has left
// the server door ends at the next status, which goes to every connection.
class StatusForUDoorCoder : public StatusToUDoor, public oadi::Coder {
public:
    StatusForUDoorCoder();

    void onProbeStatus(StatusData::ProbeStatus status) override;
    void onProbeDetectStatus(StatusData::ProbeDetectStatus status) override;
    void onSensorStatus(StatusData::SensorStatus status) override;
    void onTipStatus(StatusData::TipStatus status) override;
    void onCSStatus(StatusData::CSStatus status, unsigned short count) override;
    void onWarming(int value) override;
    // The identifier travels as a 32-bit integer.
    void onLowBattery(unsigned long id, unsigned short percent) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeGetStatus(const oadi::StPacket& packet, unsigned int sockId);

private:
    enum ReplyStatus { ReplyProbe, ReplyProbeDetect, ReplySensor, ReplyCS, ReplyCount };
    unsigned int replyDestination(ReplyStatus status);
    bool requesterPresent(unsigned int sockId) const;
    void endReplyCycle();

    bool _bSent[ReplyCount] = {false, false, false, false};

    using Msg = StatusMsg;
    static const MsgDecoder<StatusForUDoorCoder, StatusMsg> kDecoders[1];
};

}  // namespace oisa
