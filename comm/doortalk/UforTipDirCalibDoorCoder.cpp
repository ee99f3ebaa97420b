#include "comm/doortalk/UforTipDirCalibDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

UforTipDirCalibDoorCoder::UforTipDirCalibDoorCoder()
{
    for (int id : {95, 96, 97}) handle(id);
}

void UforTipDirCalibDoorCoder::onShot()
{
    sendPacket(oadi::StPacket(90), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Shot ");
}

void UforTipDirCalibDoorCoder::onCancelLastShot()
{
    sendPacket(oadi::StPacket(91), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib CancelLastShot ");
}

void UforTipDirCalibDoorCoder::onAbort()
{
    sendPacket(oadi::StPacket(92), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Abort ");
}

void UforTipDirCalibDoorCoder::onReset()
{
    sendPacket(oadi::StPacket(93), reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Reset ");
}

void UforTipDirCalibDoorCoder::onSave(bool save)
{
    oadi::StPacket packet(94);
    packet.addArg(save);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Save " << save);
}

void UforTipDirCalibDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 95: decodeNotify(packet, sockId); break;
    case 96: decodeError(packet, sockId); break;
    case 97: decodeShotState(packet, sockId); break;
    default: badMessageId("UforTipDirCalibDoorCoder", id, __FILE__, __LINE__);
    }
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
    const int taken = args.readInt();
    const int needed = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onShotState(taken, needed);
}

}  // namespace oisa
