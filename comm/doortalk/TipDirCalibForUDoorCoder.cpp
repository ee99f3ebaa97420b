/*
 * Carries the tip-direction calibration dialogue on the server side. Progress and results go out
 * as packets to reservedSockId(), with the stages of the run folded into one Notify message told
 * apart by its first argument. Requests come in through receivePacket and kDecoders and end in a
 * call on the handler in _pCallback, which setCallback must have supplied. Only Save carries a
 * value to decode, so it alone has its own decode method.
 */
#include "comm/doortalk/TipDirCalibForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipDirCalibMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

TipDirCalibToUCB::~TipDirCalibToUCB() = default;

UtoTipDirCalibCB::~UtoTipDirCalibCB() = default;

// The header declares five entries, so adding or removing a row means changing the length there
// too, or the definition no longer matches.
const MsgDecoder<TipDirCalibForUDoorCoder, TipDirCalibMsg> TipDirCalibForUDoorCoder::kDecoders[] = {
    {Msg::Shot, &TipDirCalibForUDoorCoder::bare<&UtoTipDirCalibCB::onShot>},
    {Msg::CancelLastShot, &TipDirCalibForUDoorCoder::bare<&UtoTipDirCalibCB::onCancelLastShot>},
    {Msg::Abort, &TipDirCalibForUDoorCoder::bare<&UtoTipDirCalibCB::onAbort>},
    {Msg::Reset, &TipDirCalibForUDoorCoder::bare<&UtoTipDirCalibCB::onReset>},
    {Msg::Save, &TipDirCalibForUDoorCoder::decodeSave},
};

TipDirCalibForUDoorCoder::TipDirCalibForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void TipDirCalibForUDoorCoder::sendNotify(ActionNotify notify)
{
    // Covers the notifications that consist of a code alone: onStart sends message 95 with the
    // single argument 0.
    oadi::StPacket packet(msgId(Msg::Notify));
    packet.addArg(static_cast<int>(notify));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Notify " << static_cast<int>(notify));
}

void TipDirCalibForUDoorCoder::onStart() { sendNotify(NotifyStart); }
void TipDirCalibForUDoorCoder::onCompute() { sendNotify(NotifyCompute); }
void TipDirCalibForUDoorCoder::onFailed() { sendNotify(NotifyFailed); }
void TipDirCalibForUDoorCoder::onSaved(bool saved)
{
    sendNotify(saved ? NotifySaved : NotifyNotSaved);
}
void TipDirCalibForUDoorCoder::onEnd() { sendNotify(NotifyEnd); }

void TipDirCalibForUDoorCoder::onDone(bool result)
{
    // Built by hand instead of through sendNotify because the result follows the code as a second
    // argument. Readers of Notify must look at the code before expecting that value.
    oadi::StPacket packet(msgId(Msg::Notify));
    packet.addArg(static_cast<int>(NotifyDone));
    packet.addArg(result);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Done " << result);
}

void TipDirCalibForUDoorCoder::onError(ActionError error)
{
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Error " << static_cast<int>(error));
}

void TipDirCalibForUDoorCoder::onShotState(int taken, int needed)
{
    oadi::StPacket packet(msgId(Msg::ShotState));
    packet.addArg(taken);
    packet.addArg(needed);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Progress " << taken << " " << needed);
}

void TipDirCalibForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "TipDirCalibForUDoorCoder", __FILE__, __LINE__);
}

void TipDirCalibForUDoorCoder::decodeSave(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool save = args.readBool();
    // Must stay ahead of the onSave call, which dereferences _pCallback; removeCB can have emptied
    // it.
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipDirCalib Save " << save);
    _pCallback->onSave(save);
}

}  // namespace oisa
