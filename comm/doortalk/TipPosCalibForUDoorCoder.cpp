/*
 * Carries the tip-position calibration dialogue on the server side. Events become packets sent to
 * reservedSockId(); the stages of a run share the Notify message, while errors, progress,
 * suspension and reset have messages of their own. Requests pass from receivePacket through
 * kDecoders to a decode method, which checks the argument count and the presence of _pCallback
 * before calling it. setCallback therefore has to run before the first request is received.
 */
#include "comm/doortalk/TipPosCalibForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipPosCalibMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Euler.h"

namespace oisa {

TipPosCalibToUCB::~TipPosCalibToUCB() = default;

UtoTipPosCalibCB::~UtoTipPosCalibCB() = default;

// Both the constructor and receivePacket work from this table. Its four rows must match the length
// declared in the header, or the definition does not compile.
const MsgDecoder<TipPosCalibForUDoorCoder, TipPosCalibMsg> TipPosCalibForUDoorCoder::kDecoders[] = {
    {Msg::Suspend, &TipPosCalibForUDoorCoder::decodeSuspend},
    {Msg::Abort, &TipPosCalibForUDoorCoder::decodeAbort},
    {Msg::Reset, &TipPosCalibForUDoorCoder::decodeReset},
    {Msg::Save, &TipPosCalibForUDoorCoder::decodeSave},
};

TipPosCalibForUDoorCoder::TipPosCalibForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void TipPosCalibForUDoorCoder::sendNotify(ActionNotify notify)
{
    oadi::StPacket packet(msgId(Msg::Notify));
    packet.addArg(static_cast<int>(notify));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Notify " << static_cast<int>(notify));
}

void TipPosCalibForUDoorCoder::onStart(bool useTrajectory)
{
    // Notify has no fixed length: sendNotify writes one argument, this method two and onDone
    // three. A start with a trajectory is message 84 with 0, true, so a reader has to branch on
    // the code first.
    oadi::StPacket packet(msgId(Msg::Notify));
    packet.addArg(static_cast<int>(NotifyStart));
    packet.addArg(useTrajectory);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Start, useTraj = " << useTrajectory);
}

void TipPosCalibForUDoorCoder::onCompute() { sendNotify(NotifyCompute); }
void TipPosCalibForUDoorCoder::onFailed() { sendNotify(NotifyFailed); }
void TipPosCalibForUDoorCoder::onSaved(bool saved)
{
    // A refused save is a notification code of its own, not a flag after the code, so both
    // outcomes fit sendNotify.
    sendNotify(saved ? NotifySaved : NotifyNotSaved);
}
void TipPosCalibForUDoorCoder::onEnd() { sendNotify(NotifyEnd); }

void TipPosCalibForUDoorCoder::onDone(bool result, double value)
{
    oadi::StPacket packet(msgId(Msg::Notify));
    packet.addArg(static_cast<int>(NotifyDone));
    packet.addArg(result);
    // The value is sent whatever the result flag says, which keeps the argument count of this
    // notification constant at three.
    packet.addArg(value, 3);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Done " << result << " " << value);
}

void TipPosCalibForUDoorCoder::onError(ActionError error)
{
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Error " << static_cast<int>(error));
}

void TipPosCalibForUDoorCoder::onProgress(int percent, bool first, bool second,
                                          const Euler& firstAngles, const Euler& secondAngles)
{
    oadi::StPacket packet(msgId(Msg::Progress));
    packet.addArg(percent);
    packet.addArg(first);
    packet.addArg(second);
    // Both sets of angles are sent even when their flags are false, so the message has 1 + 2 + 3 +
    // 3 = 9 arguments every time and the second set starts at the seventh.
    for (int i = 0; i < 3; ++i) packet.addArg(firstAngles[i], 8);
    for (int i = 0; i < 3; ++i) packet.addArg(secondAngles[i], 8);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Progress " << percent << " " << first);
}

void TipPosCalibForUDoorCoder::onSuspended(bool suspended)
{
    oadi::StPacket packet(msgId(Msg::Suspended));
    packet.addArg(suspended);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib onSuspend " << suspended);
}

void TipPosCalibForUDoorCoder::onResetDone(bool done)
{
    oadi::StPacket packet(msgId(Msg::ResetDone));
    packet.addArg(done);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib onResetDone " << done);
}

void TipPosCalibForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "TipPosCalibForUDoorCoder", __FILE__, __LINE__);
}

void TipPosCalibForUDoorCoder::decodeSuspend(const oadi::StPacket& packet, unsigned int)
{
    // Traced before the checks, so a request that is then refused still shows in the log.
    // decodeAbort and decodeReset do the same.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipPosCalib Suspend ");
    ArgReader args = DOORTALK_ARGS(packet);
    // An argument on this request is an error here, unlike the argumentless requests of the
    // tip-direction service, which ignore extra values.
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSuspend();
}

void TipPosCalibForUDoorCoder::decodeAbort(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipPosCalib Abort ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onAbort();
}

void TipPosCalibForUDoorCoder::decodeReset(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipPosCalib Reset ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onReset();
}

void TipPosCalibForUDoorCoder::decodeSave(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool save = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // Traced only after decoding because the line prints the decoded flag; a malformed Save
    // therefore leaves no trace from this method.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipPosCalib Save " << save);
    _pCallback->onSave(save);
}

}  // namespace oisa
