/*
 * Carries the target-tracking view's requests to the service and its events back to the stored
 * handler. Requests with arguments go through sendRequest and those without through sendBare, both
 * to the reserved destination. Events enter at receivePacket, which picks a decoder from
 * kDecoders; the decoder checks the argument count, reads the arguments in wire order, requires a
 * handler and calls it. Four further methods skip the wire and hand the user's own answers
 * straight to that handler. Nothing is remembered between packets, so each event is complete in
 * itself.
 */
#include "comm/doortalk/UforTargetsTrackingDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <vector>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TargetsTrackingMsg.h"
#include "comm/oadi/StPacket.h"
#include "library/processing/math/Vector.h"

// The argument is pasted after a stream operator, so callers can chain further values with <<. It
// is undefined at the end so that it does not outlive this code.
#define TT_USER_TRACE(text) \
    LOG4CPLUS_TRACE(g_doorTalkLogger, "UforTargetsTrackingDoorCoder::" << text)

namespace oisa {

namespace {

// A list size as the service writes it: n of 0 or less is no element. The
// message must hold exactly `fixedArgs + n * perElement` arguments.
std::size_t trackingListSize(ArgReader& args, std::size_t fixedArgs, std::size_t perElement,
                             const char* countText)
{
    const int n = args.readInt();
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    // size() is compared with the whole message, including arguments already read, so fixedArgs
    // must count what stands before the list, the count itself and what follows the list. Passing
    // this test is what lets the callers loop over count without checking each read.
    if (args.size() != fixedArgs + count * perElement) DOORTALK_THROW(countText);
    return count;
}

// Takes three consecutive arguments, so each call moves the reader on by three; callers depend on
// that when they read the fields that follow.
Vector trackingPoint(ArgReader& args)
{
    Vector v(3);
    for (int i = 0; i < 3; ++i) v[i] = args.readDouble();
    return v;
}

}  // namespace

// Used both to register the message ids and to find the decoder for a packet. The class declares
// the array with a fixed bound, so adding or removing a row means changing that number too.
const MsgDecoder<UforTargetsTrackingDoorCoder, TargetsTrackingMsg>
    UforTargetsTrackingDoorCoder::kDecoders[] = {
    {Msg::InitView, &UforTargetsTrackingDoorCoder::decodeInitView},
    {Msg::StatusNotify, &UforTargetsTrackingDoorCoder::decodeStatusNotify},
    {Msg::Targets, &UforTargetsTrackingDoorCoder::decodeTargets},
    {Msg::TargetsList, &UforTargetsTrackingDoorCoder::decodeTargetsList},
    {Msg::UpdateSetting, &UforTargetsTrackingDoorCoder::decodeUpdateSetting},
    {Msg::Clean3DView, &UforTargetsTrackingDoorCoder::decodeClean3DView},
    {Msg::WarnBadSearchRaduisSetting,
     &UforTargetsTrackingDoorCoder::decodeWarnBadSearchRaduisSetting},
    {Msg::ReflectorAdded, &UforTargetsTrackingDoorCoder::decodeReflectorAdded},
    {Msg::ProbeAct, &UforTargetsTrackingDoorCoder::decodeProbeAct},
    {Msg::RecordAllow, &UforTargetsTrackingDoorCoder::decodeRecordAllow},
    {Msg::RecordNotAllow, &UforTargetsTrackingDoorCoder::decodeRecordNotAllow},
    {Msg::TrigModeChanging, &UforTargetsTrackingDoorCoder::decodeTrigModeChanging},
    {Msg::TrigModeChanged, &UforTargetsTrackingDoorCoder::decodeTrigModeChanged},
    {Msg::Error, &UforTargetsTrackingDoorCoder::decodeError},
};

UforTargetsTrackingDoorCoder::UforTargetsTrackingDoorCoder()
{
    handleAll(*this, kDecoders);
}

// The destination is asked for at every send instead of being stored, so a request uses the
// reserved id in force at that moment.
void UforTargetsTrackingDoorCoder::sendRequest(const oadi::StPacket& packet)
{
    sendPacket(packet, reservedSockId());
}

void UforTargetsTrackingDoorCoder::onAbort()
{
    TT_USER_TRACE("onAbort begin");
    sendBare(*this, Msg::Abort, reservedSockId());
    TT_USER_TRACE("onAbort end");
}

void UforTargetsTrackingDoorCoder::onFileRecord(const std::string& filePath)
{
    TT_USER_TRACE("onFileRecord begin (strFilePath = " << filePath << ")");
    oadi::StPacket packet(msgId(Msg::FileRecord));
    packet.addArg(filePath);
    sendRequest(packet);
    TT_USER_TRACE("onFileRecord end");
}

void UforTargetsTrackingDoorCoder::onFilePause()
{
    TT_USER_TRACE("onFilePause begin");
    sendBare(*this, Msg::FilePause, reservedSockId());
    TT_USER_TRACE("onFilePause end");
}

// Not an override: it hides nothing of the interface's own form, which the class brings in with a
// using declaration, and it is reached only through this class's type.
void UforTargetsTrackingDoorCoder::onFileStop()
{
    TT_USER_TRACE("onFileStop begin");
    sendBare(*this, Msg::FileStop, reservedSockId());
    TT_USER_TRACE("onFileStop end");
}

void UforTargetsTrackingDoorCoder::onIsRecordAllowed()
{
    TT_USER_TRACE("onIsRecordAllowed begin");
    sendBare(*this, Msg::IsRecordAllowed, reservedSockId());
    TT_USER_TRACE("onIsRecordAllowed end");
}

void UforTargetsTrackingDoorCoder::onTrigModeChangeConfirm(const bool& confirm,
                                                           const bool& trigExt)
{
    TT_USER_TRACE("onTrigModeChangeConfirm begin (bConfirm = " << (confirm ? 1 : 0)
                  << " / bTrigExt = " << (trigExt ? 1 : 0) << ")");
    oadi::StPacket packet(msgId(Msg::TrigModeChangeConfirm));
    // The two flags have no names on the wire, so their order is the contract: the confirmation
    // first, then the trigger flag.
    packet.addArg(confirm);
    packet.addArg(trigExt);
    sendRequest(packet);
    TT_USER_TRACE("onTrigModeChangeConfirm end");
}

void UforTargetsTrackingDoorCoder::onSetSettings(const std::string& settings)
{
    TT_USER_TRACE("onSetSettings begin");
    oadi::StPacket packet(msgId(Msg::SetSetting));
    packet.addArg(settings);
    sendRequest(packet);
    TT_USER_TRACE("onSetSettings end");
}

void UforTargetsTrackingDoorCoder::onAddTarget()
{
    TT_USER_TRACE("onAddTarget begin");
    sendBare(*this, Msg::AddTarget, reservedSockId());
    TT_USER_TRACE("onAddTarget end");
}

void UforTargetsTrackingDoorCoder::onAddAllTargets()
{
    TT_USER_TRACE("onAddAllTargets begin");
    sendBare(*this, Msg::AddAllTargets, reservedSockId());
    TT_USER_TRACE("onAddAllTargets end");
}

void UforTargetsTrackingDoorCoder::onDelTarget()
{
    TT_USER_TRACE("onDelTarget begin");
    sendBare(*this, Msg::DelTarget, reservedSockId());
    TT_USER_TRACE("onDelTarget end");
}

// The pointer must refer to at least three readable doubles, since elements 0 to 2 are read
// without a test. This overload and the one taking an int send different messages, so the argument
// type decides whether the target is chosen by position or by id.
void UforTargetsTrackingDoorCoder::onSelectTarget(const double* const targetCoord)
{
    TT_USER_TRACE("onSelectTarget begin ( dTargetCoord = " << targetCoord << ")");
    oadi::StPacket packet(msgId(Msg::SelectTargetCoord));
    for (int i = 0; i < 3; ++i) packet.addArg(targetCoord[i], 3);
    sendRequest(packet);
    TT_USER_TRACE("onSelectTarget end");
}

// A literal 0 selects this overload, because int is an exact match while the pointer form needs a
// conversion.
void UforTargetsTrackingDoorCoder::onSelectTarget(int targetId)
{
    TT_USER_TRACE("onSelectTarget begin ( nTargetId = " << targetId << ")");
    oadi::StPacket packet(msgId(Msg::SelectTargetId));
    packet.addArg(targetId);
    sendRequest(packet);
    TT_USER_TRACE("onSelectTarget end");
}

// Here and in the three methods below, a missing handler means the answer is silently dropped. The
// decoders differ: they call requireHandler before using the handler.
void UforTargetsTrackingDoorCoder::onRecordConfirmation(int ret)
{
    TT_USER_TRACE("onRecordConfirmation begin ( nRet = " << ret << ")");
    if (_pCallback) _pCallback->onRecordConfirmation(ret);
    TT_USER_TRACE("onRecordConfirmation end");
}

void UforTargetsTrackingDoorCoder::onRecordFileConfirmation(int ret)
{
    TT_USER_TRACE("onRecordFileConfirmation begin ( nRet = " << ret << ")");
    if (_pCallback) _pCallback->onRecordFileConfirmation(ret);
    TT_USER_TRACE("onRecordFileConfirmation end");
}

// Distinct from the handler's onTrigModeChanging, which decodeTrigModeChanging calls with a flag
// from the service. This one passes on an integer answer given on the user side.
void UforTargetsTrackingDoorCoder::onMsgTrigModeChanging(const int& ret)
{
    TT_USER_TRACE("onMsgTrigModeChanging begin ( nRet = " << ret << ")");
    if (_pCallback) _pCallback->onMsgTrigModeChanging(ret);
    TT_USER_TRACE("onMsgTrigModeChanging end");
}

void UforTargetsTrackingDoorCoder::onMsgTrigModeChanged(const int& ret)
{
    TT_USER_TRACE("onMsgTrigModeChanged begin ( nRet = " << ret << ")");
    if (_pCallback) _pCallback->onMsgTrigModeChanged(ret);
    TT_USER_TRACE("onMsgTrigModeChanged end");
}

void UforTargetsTrackingDoorCoder::receivePacket(const oadi::StPacket& packet,
                                                 unsigned int sockId)
{
    const int id = packet.getMsgId();
    TT_USER_TRACE("receivePacket begin ( p = " << &packet << " / sockId = " << sockId
                  << " / MsgId = " << id << ")");
    // An exception that leaves a decoder and is not caught in dispatch also skips the end trace
    // below, so a begin line without its end line marks a packet that was not fully handled.
    dispatch(*this, kDecoders, packet, sockId, "UforTargetsTrackingDoorCoder", __FILE__, __LINE__);
    TT_USER_TRACE("receivePacket end");
}

// Relies on the enclosing function naming its parameters packet and sockId, which is why the
// decoders keep the name of sockId even though they use it only here. The argument must be a
// string literal, since it is joined to the text that follows it.
#define TT_USER_DECODE_BEGIN(name)                                                   \
    TT_USER_TRACE(name " begin ( p = " << &packet << " / sockId = " << sockId \
                  << " / MsgId = " << packet.getMsgId() << ")")

void UforTargetsTrackingDoorCoder::decodeInitView(const oadi::StPacket& packet,
                                                  unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeInitView");
    ArgReader args = DOORTALK_ARGS(packet);
    // An event without arguments is still checked, so a packet with surplus arguments is refused
    // instead of being taken for this event.
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onInitView();
    TT_USER_TRACE("decodeInitView end ");
}

void UforTargetsTrackingDoorCoder::decodeStatusNotify(const oadi::StPacket& packet,
                                                      unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeStatusNotify");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto status = args.readEnum<TargetsTrackingData::Status>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onStatusNotify(status);
    TT_USER_TRACE("decodeStatusNotify end ( eStatus = " << static_cast<int>(status) << ")");
}

// The layout is the probe flag, six tip values, the target count, five values per target, then the
// selected index, selected id, selected position and six transformation values. Everything is read
// into locals first, so the handler gets a complete event or no call at all.
void UforTargetsTrackingDoorCoder::decodeTargets(const oadi::StPacket& packet,
                                                 unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeTargets");
    ArgReader args = DOORTALK_ARGS(packet);
    // Covers the part up to and including the count: 1 flag + 6 tip values + 1 count = 8. The
    // exact size can be tested only once the count is known.
    args.requireAtLeast(8);
    // Flags in this service are compared as text: only the exact word "true" gives true, and any
    // other word, such as "1" or "True", gives false without an error.
    const bool probeDetected = args.readText() == "true";
    Vector tipCoords(3);
    Vector tipDir(3);
    // Position and direction are interleaved on the wire. The values 1, 0, 2, 0, 3, 1 give the
    // position (1, 2, 3) and the direction (0, 0, 1), so the two reads cannot be split into
    // separate loops.
    for (int i = 0; i < 3; ++i) {
        tipCoords[i] = args.readDouble();
        tipDir[i] = args.readDouble();
    }
    // The 19 is the 8 arguments up to the count plus 11 after the list: 2 for the selection, 3 for
    // its position and 6 for the transformation. Two targets therefore need 19 + 5 * 2 = 29
    // arguments, and an empty list needs exactly 19.
    const std::size_t n = trackingListSize(args, 19, 5, "pLArgs->size() == 19 + 5 * nSize");
    // The three vectors share one index: element k of each describes the same target, so they are
    // filled together and have equal sizes.
    std::vector<Vector> targets;
    std::vector<int> props;
    std::vector<int> ids;
    for (std::size_t k = 0; k < n; ++k) {
        targets.push_back(trackingPoint(args));
        props.push_back(args.readInt());
        ids.push_back(args.readInt());
    }
    const int selected = args.readInt();
    const int selectedId = args.readInt();
    // The selection fields are present even when the list is empty, so they are read
    // unconditionally.
    const Vector selectedCoords = trackingPoint(args);
    std::vector<double> transf;
    for (int i = 0; i < 6; ++i) transf.push_back(args.readDouble());
    requireHandler(bool(_pCallback), packet.getMsgId());
    // Only transf is moved, as nothing below reads it. The other vectors are still needed for
    // their sizes in the end trace.
    _pCallback->onTargets(probeDetected, tipCoords, tipDir, targets, props, ids, selected,
                          selectedId, selectedCoords, std::move(transf));
    TT_USER_TRACE("decodeTargets end (bProbeDetected =" << (probeDetected ? 1 : 0)
                  << " / vTargetsSize = " << targets.size()
                  << " / vTargetPropSize = " << props.size()
                  << " / vTargetIdsSize = " << ids.size()
                  << " / nTargetSelected = " << selected
                  << " / nTargetSelectedId = " << selectedId << ")");
}

void UforTargetsTrackingDoorCoder::decodeTargetsList(const oadi::StPacket& packet,
                                                     unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeTargetsList");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // Only the count is fixed here, so three names need 1 + 3 = 4 arguments. A lone count of 0 is
    // valid and hands the handler an empty list, which lets it clear what it shows.
    const std::size_t n = trackingListSize(args, 1, 1, "pLArgs->size() == 1 + nSize");
    std::vector<std::string> names;
    for (std::size_t k = 0; k < n; ++k) names.push_back(args.readText());
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onUpdateTargetsList(names);
    TT_USER_TRACE("decodeTargetsList end ( TargetList Size = " << names.size() << ")");
}

void UforTargetsTrackingDoorCoder::decodeUpdateSetting(const oadi::StPacket& packet,
                                                       unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeUpdateSetting");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    // The settings travel as one text argument and are passed on unparsed; their format is a
    // matter for the handler.
    const std::string settings = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onUpdateSettings(settings);
    TT_USER_TRACE("decodeUpdateSetting end ( strSetting = " << settings << ")");
}

void UforTargetsTrackingDoorCoder::decodeClean3DView(const oadi::StPacket& packet,
                                                     unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeClean3DView");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onClean3DView();
    TT_USER_TRACE("decodeClean3DView end");
}

void UforTargetsTrackingDoorCoder::decodeWarnBadSearchRaduisSetting(const oadi::StPacket& packet,
                                                                    unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeWarnBadSearchRaduisSetting");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // The distance comes before the target id. decodeRecordNotAllow reads the same pair in the
    // same order.
    const double distanceMin = args.readDouble();
    const int targetId = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onWarnBadSearchRaduisSetting(distanceMin, targetId);
    TT_USER_TRACE("decodeWarnBadSearchRaduisSetting end");
}

void UforTargetsTrackingDoorCoder::decodeReflectorAdded(const oadi::StPacket& packet,
                                                        unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeReflectorAdded");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // Read as text like the other flags here, so an unexpected word counts as not added, and the
    // distance is delivered in either case.
    const bool added = args.readText() == "true";
    const double distance = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onReflectorAdded(added, distance);
    TT_USER_TRACE("decodeReflectorAdded end");
}

void UforTargetsTrackingDoorCoder::decodeProbeAct(const oadi::StPacket& packet,
                                                  unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeProbeAct");
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received ProbeAct ");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const int buttonId = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onProbeAct(buttonId);
    TT_USER_TRACE("decodeProbeAct end (buttonId = " << buttonId << ")");
}

// The permission is expressed by the message id alone. A refusal is a different message, which
// brings the distance and target id with it.
void UforTargetsTrackingDoorCoder::decodeRecordAllow(const oadi::StPacket& packet,
                                                     unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeRecordAllow");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(0);
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onRecordAllow();
    TT_USER_TRACE("decodeRecordAllow end");
}

void UforTargetsTrackingDoorCoder::decodeRecordNotAllow(const oadi::StPacket& packet,
                                                        unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeRecordNotAllow");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const double distanceMin = args.readDouble();
    const int targetId = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onRecordNotAllow(distanceMin, targetId);
    TT_USER_TRACE("decodeRecordNotAllow end");
}

// Reports a change in progress, while decodeTrigModeChanged handles a separate message for the
// completed one. Both carry the same single flag, so only the message id tells them apart.
void UforTargetsTrackingDoorCoder::decodeTrigModeChanging(const oadi::StPacket& packet,
                                                          unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeTrigModeChanging");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool trigExt = args.readText() == "true";
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onTrigModeChanging(trigExt);
    TT_USER_TRACE("decodeTrigModeChanging end");
}

void UforTargetsTrackingDoorCoder::decodeTrigModeChanged(const oadi::StPacket& packet,
                                                         unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeTrigModeChanged");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool trigExt = args.readText() == "true";
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onTrigModeChanged(trigExt);
    TT_USER_TRACE("decodeTrigModeChanged end");
}

void UforTargetsTrackingDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int sockId)
{
    TT_USER_DECODE_BEGIN("decodeError");
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    // The value is turned into the enumeration before the handler is required, so a bad argument
    // is reported first, as in the other decoders.
    const auto error = args.readEnum<ActionError>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onError(error);
    TT_USER_TRACE("decodeError end (error = " << static_cast<int>(error) << ")");
}

#undef TT_USER_DECODE_BEGIN

}  // namespace oisa

#undef TT_USER_TRACE
