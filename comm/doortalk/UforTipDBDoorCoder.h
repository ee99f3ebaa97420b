/*
 * Joins two roles in one class: the request interface, whose methods it overrides and whose base
 * holds the callback, and the packet coder, whose incoming packets enter at receivePacket. The
 * decode methods and the bare template share one signature, so either kind can be the handler in
 * an entry of the decoder table.
 */
#pragma once

#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipDBMsg.h"
#include "comm/doortalk/TipDBToUCB.h"
#include "comm/doortalk/UtoTipDBCB.h"
#include "comm/oadi/Coder.h"

namespace oadi {
class StPacket;
}

namespace oisa {

// The user side's coder of the tip-database service.
class UforTipDBDoorCoder : public UtoTipDBDoor, public oadi::Coder {
public:
    UforTipDBDoorCoder();

    void onListTips() override;
    void onListTipsCal() override;
    void onAddTip(const std::string& name, double diameter, bool bent) override;
    void onDelTip(const std::string& name) override;
    void onGetTip(const std::string& name) override;
    void onSetTip(const std::string& name, const std::string& newName) override;
    void onActivateTip(const std::string& name) override;
    // The position travels in scientific form.
    void onTipCalibration(const std::string& name, bool calibrated, double x, double y,
                          double z) override;

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override;

protected:
    void decodeTipAck(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTipActivated(const oadi::StPacket& packet, unsigned int sockId);
    void decodeTipInfo(const oadi::StPacket& packet, unsigned int sockId);
    // Every tip arrives with calibration state 2.
    void decodeTipList(const oadi::StPacket& packet, unsigned int sockId);
    // State from the word: "true" 0, "false" 1, any other text 2.
    void decodeTipListCal(const oadi::StPacket& packet, unsigned int sockId);

private:
    void sendName(TipDBMsg msg, const std::string& name);

    using Msg = TipDBMsg;

    // The event is a template argument, so each no-argument event gives a distinct member function
    // with the decoders' signature, whose pointer a table entry can hold. The socket id stays
    // unnamed because nothing here uses it.
    template <void (TipDBToUCB::*handler)()>
    void bare(const oadi::StPacket& packet, unsigned int)
    {
        callBare(_pCallback, packet, handler);
    }

    static const MsgDecoder<UforTipDBDoorCoder, TipDBMsg> kDecoders[6];
};

}  // namespace oisa
