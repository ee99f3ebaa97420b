#include "comm/doortalk/StereoCalibForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StereoCalibMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

StereoCalibToUCB::~StereoCalibToUCB() = default;

UtoStereoCalibCB::~UtoStereoCalibCB() = default;

const MsgDecoder<StereoCalibForUDoorCoder, StereoCalibMsg> StereoCalibForUDoorCoder::kDecoders[] = {
    {Msg::Suspend, &StereoCalibForUDoorCoder::decodeSuspend},
    {Msg::SetMode, &StereoCalibForUDoorCoder::decodeSetMode},
    {Msg::Abort, &StereoCalibForUDoorCoder::decodeAbort},
    {Msg::Reset, &StereoCalibForUDoorCoder::decodeReset},
    {Msg::Save, &StereoCalibForUDoorCoder::decodeSave},
};

StereoCalibForUDoorCoder::StereoCalibForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void StereoCalibForUDoorCoder::sendNotify(ActionNotify notify)
{
    oadi::StPacket packet(msgId(Msg::Notify));
    packet.addArg(static_cast<int>(notify));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Notify " << static_cast<int>(notify));
}

void StereoCalibForUDoorCoder::onStart() { sendNotify(NotifyStart); }
void StereoCalibForUDoorCoder::onCompute() { sendNotify(NotifyCompute); }
void StereoCalibForUDoorCoder::onFailed() { sendNotify(NotifyFailed); }
void StereoCalibForUDoorCoder::onSaved(bool saved)
{
    sendNotify(saved ? NotifySaved : NotifyNotSaved);
}
void StereoCalibForUDoorCoder::onEnd() { sendNotify(NotifyEnd); }

void StereoCalibForUDoorCoder::onDone(bool ok, double first, double second)
{
    oadi::StPacket packet(msgId(Msg::Notify));
    packet.addArg(static_cast<int>(NotifyDone));
    packet.addArg(ok);
    packet.addArg(first, 3);
    packet.addArg(second, 3);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Done " << ok << " " << first << " "
                                                              << second);
}

void StereoCalibForUDoorCoder::onError(StereoCalibData::Error error)
{
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Error ");
}

void StereoCalibForUDoorCoder::onProgress(int value, bool flag, std::vector<Vector>& first,
                                          std::vector<Vector>& second, bool last)
{
    for (const auto* list : {&first, &second})
        for (const auto& point : *list)
            if (point.size() < 2) DOORTALK_THROW("progress point needs 2 components");
    oadi::StPacket packet(msgId(Msg::Progress));
    packet.addArg(value);
    packet.addArg(flag);
    addCount(packet, first.size());
    addCount(packet, second.size());
    for (const auto* list : {&first, &second})
        for (const auto& point : *list) {
            packet.addArg(point[0], 4);
            packet.addArg(point[1], 4);
        }
    packet.addArg(last);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Progress " << value << " " << flag);
}

void StereoCalibForUDoorCoder::onChangeBar(std::string bar, int value)
{
    oadi::StPacket packet(msgId(Msg::ChangeBar));
    packet.addArg(bar);
    packet.addArg(value);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Change Bar ");
}

void StereoCalibForUDoorCoder::onSuspended(bool suspended)
{
    oadi::StPacket packet(msgId(Msg::Suspended));
    packet.addArg(suspended);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib onSuspend " << suspended);
}

void StereoCalibForUDoorCoder::onResetDone(bool done)
{
    oadi::StPacket packet(msgId(Msg::ResetDone));
    packet.addArg(done);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib onResetDone " << done);
}

void StereoCalibForUDoorCoder::onModeSet(OAData::SensorCalibMode mode, const double first[3],
                                         const double second[3])
{
    oadi::StPacket packet(msgId(Msg::ModeSet));
    packet.addArg(static_cast<int>(mode));
    for (int i = 0; i < 3; ++i) packet.addArg(first[i], 6);
    for (int i = 0; i < 3; ++i) packet.addArg(second[i], 6);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib onModeSet " << static_cast<int>(mode));
}

void StereoCalibForUDoorCoder::OnNewMeasure(bool bDetected, unsigned int calibPercent,
                                            unsigned int brickPercent, bool isInsideBox1,
                                            const Vector& box1, double box1Value,
                                            bool isInsideBox2, const Vector& box2,
                                            double box2Value, Vector vCA, Vector vCB, Vector vCC,
                                            Vector vCD, bool isDazzled)
{
    const Vector* corners[] = {&vCA, &vCB, &vCC, &vCD};
    for (const Vector* v : {&box1, &box2, corners[0], corners[1], corners[2], corners[3]})
        if (v->size() < 3) DOORTALK_THROW("new measure vector needs 3 components");
    oadi::StPacket packet(msgId(Msg::NewMeasure));
    packet.addArg(bDetected);
    packet.addArg(static_cast<unsigned long>(calibPercent));
    packet.addArg(static_cast<unsigned long>(brickPercent));
    packet.addArg(isInsideBox1);
    for (int i = 0; i < 3; ++i) packet.addArg(box1[i], 6);
    packet.addArg(box1Value, 6);
    packet.addArg(isInsideBox2);
    for (int i = 0; i < 3; ++i) packet.addArg(box2[i], 6);
    packet.addArg(box2Value, 6);
    // The four corners interleaved by component.
    for (int i = 0; i < 3; ++i)
        for (const Vector* v : corners) packet.addArg((*v)[i], 6);
    packet.addArg(isDazzled);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "Send StereoCalib OnNewMeasure "
                        << bDetected << " cal% " << calibPercent << " briq% " << brickPercent
                        << " bIn1 " << isInsideBox1 << " " << box1[0] << " " << box1[1] << " "
                        << box1[2] << " " << box1Value << " bIn2 " << isInsideBox2 << " "
                        << box2[0] << " " << box2[1] << " " << box2[2] << " " << box2Value
                        << " vCA " << vCA[0] << " " << vCA[1] << " " << vCA[2] << " vCB "
                        << vCB[0] << " " << vCB[1] << " " << vCB[2] << " vCC " << vCC[0] << " "
                        << vCC[1] << " " << vCC[2] << " vCD " << vCD[0] << " " << vCD[1] << " "
                        << vCD[2]);
}

void StereoCalibForUDoorCoder::onInfo(double value)
{
    oadi::StPacket packet(msgId(Msg::Info));
    packet.addArg(value, 4);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib onInfo " << value);
}

void StereoCalibForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "StereoCalibForUDoorCoder", __FILE__, __LINE__);
}

void StereoCalibForUDoorCoder::decodeSuspend(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Suspend ");
    _pCallback->onSuspend();
}

void StereoCalibForUDoorCoder::decodeSetMode(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto mode = args.readEnum<OAData::SensorCalibMode>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSetMode(mode);
}

void StereoCalibForUDoorCoder::decodeAbort(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Abort ");
    _pCallback->onAbort();
}

void StereoCalibForUDoorCoder::decodeReset(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Reset ");
    _pCallback->onReset();
}

void StereoCalibForUDoorCoder::decodeSave(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool save = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Save " << save);
    _pCallback->onSave(save);
}

}  // namespace oisa
