/*
 * Declares the status coder: a single request method on the sending side and, on the receiving
 * side, receivePacket with one decode method for each kind of event. The decode methods share one
 * signature so that kDecoders can hold them all.
 */
#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StatusMsg.h"
#include "comm/doortalk/StatusToUCB.h"
#include "comm/doortalk/UtoStatusCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
// A forward declaration is enough, as packets appear here only by reference.
class StPacket;
}

namespace oisa {

// The user side's coder of the status service: sends the request, decodes
// the events and calls the stored StatusToUCB.
class UforStatusDoorCoder : public UtoStatusDoor, public oadi::Coder {
public:
    UforStatusDoorCoder();

    void onGetStatus() override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    // The socket id is part of the table's signature; the decoders leave it unnamed and do not use
    // it.
    void decodeProbeStatus(const oadi::StPacket& packet, unsigned int sockId);
    void decodeProbeDetectStatus(const oadi::StPacket& packet, unsigned int sockId);
    void decodeSensorStatus(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTipStatus(const oadi::StPacket& packet, unsigned int sockId);
    void decodeCSStatus(const oadi::StPacket& packet, unsigned int sockId);
    void decodeWarming(const oadi::StPacket& packet, unsigned int sockId);
    void decodeLowBattery(const oadi::StPacket& packet, unsigned int sockId);

private:
    using Msg = StatusMsg;
    // A new event needs a decode method, a row in the definition and a higher number here.
    static const MsgDecoder<UforStatusDoorCoder, StatusMsg> kDecoders[7];
};

}  // namespace oisa
