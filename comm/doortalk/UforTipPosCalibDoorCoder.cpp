/*
 * Carries the tip-position calibration dialogue for the user side: requests leave as packets for
 * the reserved socket id, and replies come in through receivePacket, which picks a decoder from
 * kDecoders. The constructor passes that same table to handleAll, so a new message needs its entry
 * there and a matching decoder. Decoders keep no state between packets; each one reads its
 * arguments in order and ends in a call on the shared _pCallback.
 */
#include "comm/doortalk/UforTipPosCalibDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StrictNumbers.h"
#include "comm/doortalk/TipPosCalibMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Euler.h"

namespace oisa {

// The class declares this array with 5 elements, and that bound holds here, so change the number
// and the entries together.
const MsgDecoder<UforTipPosCalibDoorCoder, TipPosCalibMsg> UforTipPosCalibDoorCoder::kDecoders[] = {
    {Msg::Notify, &UforTipPosCalibDoorCoder::decodeNotify},
    {Msg::Error, &UforTipPosCalibDoorCoder::decodeError},
    {Msg::Progress, &UforTipPosCalibDoorCoder::decodeProgress},
    {Msg::Suspended, &UforTipPosCalibDoorCoder::decodeSuspended},
    {Msg::ResetDone, &UforTipPosCalibDoorCoder::decodeResetDone},
};

UforTipPosCalibDoorCoder::UforTipPosCalibDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforTipPosCalibDoorCoder::onSuspend()
{
    sendBare(*this, Msg::Suspend, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Suspend ");
}

void UforTipPosCalibDoorCoder::onAbort()
{
    sendBare(*this, Msg::Abort, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Abort ");
}

void UforTipPosCalibDoorCoder::onReset()
{
    sendBare(*this, Msg::Reset, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Reset ");
}

void UforTipPosCalibDoorCoder::onSave(bool save)
{
    oadi::StPacket packet(msgId(Msg::Save));
    packet.addArg(save);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipPosCalib Save " << save);
}

void UforTipPosCalibDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforTipPosCalibDoorCoder", __FILE__, __LINE__);
}

// Only the first argument is required up front, because the rest depends on its value: a start
// carries one more, a done carries two more, and the other cases read nothing further.
void UforTipPosCalibDoorCoder::decodeNotify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    const int value = args.readInt();
    // Stands before the switch because the branches dereference _pCallback, which is empty until
    // setCallback and again after removeCB.
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipPosCalib Notify " << value);
    switch (value) {
    case NotifyStart: {
        args.requireExactly(2);
        const bool useTrajectory = args.readBool();
        _pCallback->onStart(useTrajectory);
        break;
    }
    case NotifyCompute: _pCallback->onCompute(); break;
    case NotifyDone: {
        // Three counts the notification value, the result and the number after it. The braces give
        // the locals their own scope, since a later case label may not jump past an initialised
        // variable.
        args.requireExactly(3);
        const bool result = args.readBool();
        const double done = args.readDouble();
        _pCallback->onDone(result, done);
        break;
    }
    case NotifyFailed: _pCallback->onFailed(); break;
    // Saved and not saved are separate notification values that share one event; the flag comes
    // from the value itself, not from a second argument.
    case NotifySaved: _pCallback->onSaved(true); break;
    case NotifyNotSaved: _pCallback->onSaved(false); break;
    case NotifyEnd: _pCallback->onEnd(); break;
    default: break;  // no such notification
    }
}

void UforTipPosCalibDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto error = args.readEnum<ActionError>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipPosCalib Error " << static_cast<int>(error));
    _pCallback->onError(error);
}

void UforTipPosCalibDoorCoder::decodeProgress(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipPosCalib Progress ");
    ArgReader args = DOORTALK_ARGS(packet);
    // One percentage, two flags and two sets of three angles make nine. With 40, true, false, 1,
    // 2, 3, 4, 5, 6 the first set becomes 1, 2, 3 and the second 4, 5, 6.
    args.requireExactly(9);
    // Read as text so that the whole of it must be a number: 40x fails here, before the callback
    // has seen any part of the packet.
    const int percent = strictInt(args.readText());
    const bool first = args.readBool();
    const bool second = args.readBool();
    Euler firstAngles;
    Euler secondAngles;
    for (int i = 0; i < 3; ++i) firstAngles[i] = strictDouble(args.readText());
    for (int i = 0; i < 3; ++i) secondAngles[i] = strictDouble(args.readText());
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onProgress(percent, first, second, firstAngles, secondAngles);
}

void UforTipPosCalibDoorCoder::decodeSuspended(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipPosCalib Suspended ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool suspended = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSuspended(suspended);
}

void UforTipPosCalibDoorCoder::decodeResetDone(const oadi::StPacket& packet, unsigned int)
{
    // Logged ahead of the checks, so a packet that fails them still leaves this trace;
    // decodeNotify and decodeError log only after theirs.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipPosCalib ResetDone ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool done = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onResetDone(done);
}

}  // namespace oisa
