#include "comm/doortalk/TargetsTrackingForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <sstream>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TargetsTrackingMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Vector.h"

#define TT_SERVER_TRACE(text) \
    LOG4CPLUS_TRACE(g_doorTalkLogger, "TargetsTrackingForUDoorCoder::" << text)

namespace oisa {

TargetsTrackingToUCB::~TargetsTrackingToUCB() = default;

UtoTargetsTrackingCB::~UtoTargetsTrackingCB() = default;

namespace {

const char* const kTrackingCoderName = "TargetsTrackingForUDoorCoder";

// Three coordinates separated by ",".
std::string trackingTriple(const Vector& v)
{
    std::ostringstream os;
    os << v[0] << "," << v[1] << "," << v[2];
    return os.str();
}

}  // namespace

const MsgDecoder<TargetsTrackingForUDoorCoder, TargetsTrackingMsg>
    TargetsTrackingForUDoorCoder::kDecoders[] = {
    {Msg::Abort, &TargetsTrackingForUDoorCoder::bare<&UtoTargetsTrackingCB::onAbort>},
    {Msg::AddTarget, &TargetsTrackingForUDoorCoder::decodeAddTarget},
    {Msg::AddAllTargets, &TargetsTrackingForUDoorCoder::decodeAddAllTargets},
    {Msg::DelTarget, &TargetsTrackingForUDoorCoder::decodeDelTarget},
    {Msg::SelectTargetId, &TargetsTrackingForUDoorCoder::decodeSelectTargetId},
    {Msg::SelectTargetCoord, &TargetsTrackingForUDoorCoder::decodeSelectTargetCoord},
    {Msg::FileRecord, &TargetsTrackingForUDoorCoder::decodeFileRecord},
    {Msg::FilePause, &TargetsTrackingForUDoorCoder::decodeFilePause},
    {Msg::FileStop, &TargetsTrackingForUDoorCoder::decodeFileStop},
    {Msg::SetSetting, &TargetsTrackingForUDoorCoder::decodeSetSetting},
    {Msg::IsRecordAllowed, &TargetsTrackingForUDoorCoder::decodeIsRecordAllowed},
    {Msg::TrigModeChangeConfirm, &TargetsTrackingForUDoorCoder::decodeTrigModeChangeConfirm},
};

TargetsTrackingForUDoorCoder::TargetsTrackingForUDoorCoder()
{
    TT_SERVER_TRACE("TargetsTrackingForUDoorCoder begin");
    handleAll(*this, kDecoders);
    TT_SERVER_TRACE("TargetsTrackingForUDoorCoder end");
}

TargetsTrackingForUDoorCoder::~TargetsTrackingForUDoorCoder()
{
    TT_SERVER_TRACE("~TargetsTrackingForUDoorCoder begin");
    TT_SERVER_TRACE("~TargetsTrackingForUDoorCoder end");
}

void TargetsTrackingForUDoorCoder::sendEvent(const oadi::StPacket& packet)
{
    sendPacket(packet, reservedSockId());
}

void TargetsTrackingForUDoorCoder::onTargets(bool probeDetected, const Vector& tipCoords,
                                             const Vector& tipDir,
                                             const std::vector<Vector>& targets,
                                             const std::vector<int>& targetProp,
                                             const std::vector<int>& targetIds,
                                             int targetSelected, int targetSelectedId,
                                             const Vector& targetSelectedCoords,
                                             std::vector<double> refToSensorTransf)
{
    TT_SERVER_TRACE("onTargets begin (bProbeDetected =" << (probeDetected ? 1 : 0)
                    << " / vTipCoords = (" << trackingTriple(tipCoords) << ")"
                    << " / vTipDir[0] = (" << trackingTriple(tipDir) << ")"
                    << " / vTargetsSize = " << targets.size()
                    << " / vTargetPropSize = " << targetProp.size()
                    << " / vTargetIdsSize = " << targetIds.size()
                    << " / nTargetSelected = " << targetSelected
                    << " / nTargetSelectedId = " << targetSelectedId
                    << " / vTargetSelected = (" << trackingTriple(targetSelectedCoords) << "))");
    if (targets.size() != targetProp.size())
        DOORTALK_THROW(std::string(kTrackingCoderName) +
                       "::onTargets : vTargets and vTargetProp are not same size");
    if (targets.size() != targetIds.size())
        DOORTALK_THROW(std::string(kTrackingCoderName) +
                       "::onTargets : vTargets and vTargetIds are not same size");
    if (refToSensorTransf.size() != 6)
        DOORTALK_THROW(std::string(kTrackingCoderName) +
                       "::onTargets : vRefToSensorTransf is not the right size " +
                       std::to_string(refToSensorTransf.size()));
    oadi::StPacket packet(msgId(Msg::Targets));
    packet.addArg(probeDetected);
    for (int i = 0; i < 3; ++i) {
        packet.addArg(tipCoords[i], 5);
        packet.addArg(tipDir[i], 5);
    }
    packet.addArg(static_cast<int>(targets.size()));
    for (std::size_t k = 0; k < targets.size(); ++k) {
        for (int i = 0; i < 3; ++i) packet.addArg(targets[k][i], 5);
        packet.addArg(targetProp[k]);
        packet.addArg(targetIds[k]);
    }
    packet.addArg(targetSelected);
    packet.addArg(targetSelectedId);
    for (int i = 0; i < 3; ++i) packet.addArg(targetSelectedCoords[i], 5);
    for (double v : refToSensorTransf) packet.addArg(v, -1);
    sendEvent(packet);
    TT_SERVER_TRACE("onTargets end");
}

void TargetsTrackingForUDoorCoder::onUpdateTargetsList(const std::vector<std::string>& targetsList)
{
    TT_SERVER_TRACE("onUpdateTargetsList begin (vTargetsList Size =" << targetsList.size() << ")");
    oadi::StPacket packet(msgId(Msg::TargetsList));
    packet.addArg(static_cast<int>(targetsList.size()));
    for (const std::string& name : targetsList) packet.addArg(name);
    sendEvent(packet);
    TT_SERVER_TRACE("onUpdateTargetsList end");
}

void TargetsTrackingForUDoorCoder::onUpdateSettings(const std::string& settings)
{
    TT_SERVER_TRACE("onUpdateSettings begin (strSettings =" << settings << ")");
    oadi::StPacket packet(msgId(Msg::UpdateSetting));
    packet.addArg(settings);
    sendEvent(packet);
    TT_SERVER_TRACE("onUpdateSettings end");
}

void TargetsTrackingForUDoorCoder::onStatusNotify(const TargetsTrackingData::Status& status)
{
    TT_SERVER_TRACE("onStatusNotify begin (eStatus =" << static_cast<int>(status) << ")");
    oadi::StPacket packet(msgId(Msg::StatusNotify));
    packet.addArg(static_cast<int>(status));
    sendEvent(packet);
    TT_SERVER_TRACE("onStatusNotify end");
}

void TargetsTrackingForUDoorCoder::onClean3DView()
{
    TT_SERVER_TRACE("onClean3DView begin");
    sendBare(*this, Msg::Clean3DView, reservedSockId());
    TT_SERVER_TRACE("onClean3DView end");
}

void TargetsTrackingForUDoorCoder::onInitView()
{
    TT_SERVER_TRACE("onInitView begin");
    sendBare(*this, Msg::InitView, reservedSockId());
    TT_SERVER_TRACE("onInitView end");
}

void TargetsTrackingForUDoorCoder::onError(ActionError error)
{
    TT_SERVER_TRACE("onError begin");
    oadi::StPacket packet(msgId(Msg::Error));
    packet.addArg(static_cast<int>(error));
    sendEvent(packet);
    TT_SERVER_TRACE("onError end");
}

void TargetsTrackingForUDoorCoder::onProbeAct(int buttonId)
{
    TT_SERVER_TRACE("onProbeAct begin (buttonId = " << buttonId << ")");
    oadi::StPacket packet(msgId(Msg::ProbeAct));
    packet.addArg(buttonId);
    sendEvent(packet);
    TT_SERVER_TRACE("onProbeAct end");
}

void TargetsTrackingForUDoorCoder::onWarnBadSearchRaduisSetting(double distanceMin, int targetId)
{
    TT_SERVER_TRACE("onWarnBadSearchRaduisSetting begin ( dDistanceMin = "
                    << distanceMin << " / nTargetId = " << targetId << ")");
    oadi::StPacket packet(msgId(Msg::WarnBadSearchRaduisSetting));
    packet.addArg(distanceMin, 3);
    packet.addArg(targetId);
    sendEvent(packet);
    TT_SERVER_TRACE("onWarnBadSearchRaduisSetting end");
}

void TargetsTrackingForUDoorCoder::onReflectorAdded(const bool& added, const double& distance)
{
    TT_SERVER_TRACE("onReflectorAdded begin ( bAdded = " << (added ? 1 : 0)
                    << " / dDistance = " << distance << ")");
    oadi::StPacket packet(msgId(Msg::ReflectorAdded));
    packet.addArg(added);
    packet.addArg(distance, 3);
    sendEvent(packet);
    TT_SERVER_TRACE("onReflectorAdded end");
}

void TargetsTrackingForUDoorCoder::onTrigModeChanging(const bool& trigExt)
{
    TT_SERVER_TRACE("onTrigModeChanging begin ( bTrigExt = " << (trigExt ? 1 : 0) << ")");
    oadi::StPacket packet(msgId(Msg::TrigModeChanging));
    packet.addArg(trigExt);
    sendEvent(packet);
    TT_SERVER_TRACE("onTrigModeChanging end");
}

void TargetsTrackingForUDoorCoder::onTrigModeChanged(const bool& trigExt)
{
    TT_SERVER_TRACE("onTrigModeChanged begin ( bTrigExt = " << (trigExt ? 1 : 0) << ")");
    oadi::StPacket packet(msgId(Msg::TrigModeChanged));
    packet.addArg(trigExt);
    sendEvent(packet);
    TT_SERVER_TRACE("onTrigModeChanged end");
}

void TargetsTrackingForUDoorCoder::onRecordAllow()
{
    TT_SERVER_TRACE("onRecordAllow begin");
    sendBare(*this, Msg::RecordAllow, reservedSockId());
    TT_SERVER_TRACE("onRecordAllow end");
}

void TargetsTrackingForUDoorCoder::onRecordNotAllow(double distanceMin, int targetId)
{
    TT_SERVER_TRACE("onRecordNotAllow begin ( dDistanceMin = " << distanceMin
                    << " / nTargetId = " << targetId << ")");
    oadi::StPacket packet(msgId(Msg::RecordNotAllow));
    packet.addArg(distanceMin, 3);
    packet.addArg(targetId);
    sendEvent(packet);
    TT_SERVER_TRACE("onRecordNotAllow end");
}

void TargetsTrackingForUDoorCoder::receivePacket(const oadi::StPacket& packet,
                                                 unsigned int sockId)
{
    const int id = packet.getMsgId();
    TT_SERVER_TRACE("receivePacket begin (p =" << &packet << " / sockId =" << sockId
                    << " / MsgId =" << id);
    dispatch(*this, kDecoders, packet, sockId, kTrackingCoderName, __FILE__, __LINE__);
    TT_SERVER_TRACE("receivePacket end");
}

#define TT_DECODE_BEGIN(name) \
    TT_SERVER_TRACE(name " begin ( p = " << &packet << " / sockId =" << sockId << " )")

void TargetsTrackingForUDoorCoder::decodeAddTarget(const oadi::StPacket& packet,
                                                   unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeAddTarget");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onAddTarget();
    TT_SERVER_TRACE("decodeAddTarget end");
}

void TargetsTrackingForUDoorCoder::decodeAddAllTargets(const oadi::StPacket& packet,
                                                       unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeAddAllTargets");
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onAddAllTargets();
    TT_SERVER_TRACE("decodeAddAllTargets end");
}

void TargetsTrackingForUDoorCoder::decodeDelTarget(const oadi::StPacket& packet,
                                                   unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeDelTarget");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onDelTarget();
    TT_SERVER_TRACE("decodeDelTarget end");
}

void TargetsTrackingForUDoorCoder::decodeSelectTargetId(const oadi::StPacket& packet,
                                                        unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeSelectTarget");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const int targetId = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSelectTarget(targetId);
    TT_SERVER_TRACE("decodeSelectTarget end");
}

void TargetsTrackingForUDoorCoder::decodeSelectTargetCoord(const oadi::StPacket& packet,
                                                           unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeSelectTarget");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    double coord[3];
    for (double& v : coord) v = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSelectTarget(static_cast<const double*>(coord));
    TT_SERVER_TRACE("decodeSelectTarget end");
}

void TargetsTrackingForUDoorCoder::decodeFileRecord(const oadi::StPacket& packet,
                                                    unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeFileRecord");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string path = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onFileRecord(path);
    TT_SERVER_TRACE("decodeFileRecord end");
}

void TargetsTrackingForUDoorCoder::decodeFilePause(const oadi::StPacket& packet,
                                                   unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeFilePause");
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onFilePause();
    TT_SERVER_TRACE("decodeFilePause end");
}

void TargetsTrackingForUDoorCoder::decodeFileStop(const oadi::StPacket& packet,
                                                  unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeFileStop");
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onFileStop(true);
    TT_SERVER_TRACE("decodeFileStop end");
}

void TargetsTrackingForUDoorCoder::decodeSetSetting(const oadi::StPacket& packet,
                                                    unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeViewParam");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string settings = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onSetSettings(settings);
    TT_SERVER_TRACE("decodeViewParam end");
}

void TargetsTrackingForUDoorCoder::decodeIsRecordAllowed(const oadi::StPacket& packet,
                                                         unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeIsRecordAllowed");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onIsRecordAllowed();
    TT_SERVER_TRACE("decodeIsRecordAllowed end");
}

void TargetsTrackingForUDoorCoder::decodeTrigModeChangeConfirm(const oadi::StPacket& packet,
                                                               unsigned int sockId)
{
    TT_DECODE_BEGIN("decodeTrigModeChangeConfirm");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // Any text but "true" is false.
    const bool confirm = args.readText() == "true";
    const bool trigExt = args.readText() == "true";
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onTrigModeChangeConfirm(confirm, trigExt);
    TT_SERVER_TRACE("decodeTrigModeChangeConfirm end");
}

#undef TT_DECODE_BEGIN

}  // namespace oisa

#undef TT_SERVER_TRACE
