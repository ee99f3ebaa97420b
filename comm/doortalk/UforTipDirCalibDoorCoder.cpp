/*
 * Sends the calibration requests as packets to the reserved socket id and turns incoming packets
 * into calls on _pCallback. The constructor and receivePacket hand the same table to handleAll and
 * dispatch, so one entry per message serves both. Each decoder checks the argument count first,
 * reads values in packet order and checks that a callback is set before it calls one. The callback
 * starts out empty, so setCallback belongs before the first packet.
 */
#include "comm/doortalk/UforTipDirCalibDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipDirCalibMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// The array bound comes from the declaration in the class, which says 3: a fourth entry does not
// compile until that number is raised, and raising it alone leaves a zeroed entry at the end.
const MsgDecoder<UforTipDirCalibDoorCoder, TipDirCalibMsg> UforTipDirCalibDoorCoder::kDecoders[] = {
    {Msg::Notify, &UforTipDirCalibDoorCoder::decodeNotify},
    {Msg::Error, &UforTipDirCalibDoorCoder::decodeError},
    {Msg::ShotState, &UforTipDirCalibDoorCoder::decodeShotState},
};

UforTipDirCalibDoorCoder::UforTipDirCalibDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforTipDirCalibDoorCoder::onShot()
{
    sendBare(*this, Msg::Shot, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Shot ");
}

void UforTipDirCalibDoorCoder::onCancelLastShot()
{
    sendBare(*this, Msg::CancelLastShot, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib CancelLastShot ");
}

void UforTipDirCalibDoorCoder::onAbort()
{
    sendBare(*this, Msg::Abort, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Abort ");
}

void UforTipDirCalibDoorCoder::onReset()
{
    sendBare(*this, Msg::Reset, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Reset ");
}

void UforTipDirCalibDoorCoder::onSave(bool save)
{
    // sendBare takes no argument, so the packet is built by hand here. The flag is sent when it is
    // false too, so a choice not to save is also a message.
    oadi::StPacket packet(msgId(Msg::Save));
    packet.addArg(save);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Save " << save);
}

void UforTipDirCalibDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforTipDirCalibDoorCoder", __FILE__, __LINE__);
}

void UforTipDirCalibDoorCoder::decodeNotify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    const int value = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDirCalib Notify " << value);
    switch (value) {
    case NotifyStart: _pCallback->onStart(); break;
    case NotifyCompute: _pCallback->onCompute(); break;
    case NotifyDone: {
        // The count covers the whole packet, including the value already read: NotifyDone followed
        // by true makes two, and readBool takes the second.
        args.requireExactly(2);
        const bool result = args.readBool();
        _pCallback->onDone(result);
        break;
    }
    case NotifyFailed: _pCallback->onFailed(); break;
    case NotifySaved: _pCallback->onSaved(true); break;
    case NotifyNotSaved: _pCallback->onSaved(false); break;
    case NotifyEnd: _pCallback->onEnd(); break;
    default: break;  // no such notification
    }
}

void UforTipDirCalibDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto error = args.readEnum<ActionError>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDirCalib Error " << static_cast<int>(error));
    _pCallback->onError(error);
}

void UforTipDirCalibDoorCoder::decodeShotState(const oadi::StPacket& packet, unsigned int)
{
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipDirCalib Change Bar ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // Two statements fix the order of the reads; written as arguments of one call they could run
    // in either order. Arguments 2 and 5 give onShotState(2, 5).
    const int taken = args.readInt();
    const int needed = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onShotState(taken, needed);
}

}  // namespace oisa
