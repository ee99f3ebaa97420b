#include "comm/doortalk/TipDirCalibForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

TipDirCalibToUCB::~TipDirCalibToUCB() = default;

UtoTipDirCalibCB::~UtoTipDirCalibCB() = default;

TipDirCalibForUDoorCoder::TipDirCalibForUDoorCoder()
{
    for (int id : {90, 91, 92, 93, 94}) handle(id);
}

void TipDirCalibForUDoorCoder::sendNotify(ActionNotify notify)
{
    oadi::StPacket packet(95);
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
    oadi::StPacket packet(95);
    packet.addArg(static_cast<int>(NotifyDone));
    packet.addArg(result);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Done " << result);
}

void TipDirCalibForUDoorCoder::onError(ActionError error)
{
    oadi::StPacket packet(96);
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Error " << static_cast<int>(error));
}

void TipDirCalibForUDoorCoder::onShotState(int taken, int needed)
{
    oadi::StPacket packet(97);
    packet.addArg(taken);
    packet.addArg(needed);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDirCalib Progress " << taken << " " << needed);
}

void TipDirCalibForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    if (id >= 90 && id <= 93) {
        requireHandler(bool(_pCallback), id);
        if (id == 90)
            _pCallback->onShot();
        else if (id == 91)
            _pCallback->onCancelLastShot();
        else if (id == 92)
            _pCallback->onAbort();
        else
            _pCallback->onReset();
        return;
    }
    if (id == 94) return decodeSave(packet, sockId);
    badMessageId("TipDirCalibForUDoorCoder", id, __FILE__, __LINE__);
}

void TipDirCalibForUDoorCoder::decodeSave(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool save = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received TipDirCalib Save " << save);
    _pCallback->onSave(save);
}

}  // namespace oisa
