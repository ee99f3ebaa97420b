/*
 * Translates between calls about probe tips and packets of the tip database service. Requests are
 * sent without keeping any record of them; a later TipAck names the request it answers, while the
 * tip data and lists come in messages of their own. Received packets pass from receivePacket
 * through kDecoders to a decoder, which reads its arguments in wire order and then calls the
 * stored handler. The two list messages fill the same tip type but differ in whether they carry a
 * calibration state.
 */
#include "comm/doortalk/UforTipDBDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipDBMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// TipError has no decoder written out here: the bare template is instantiated with the handler
// method to call. The other rows name decoders that read arguments.
const MsgDecoder<UforTipDBDoorCoder, TipDBMsg> UforTipDBDoorCoder::kDecoders[] = {
    {Msg::TipError, &UforTipDBDoorCoder::bare<&TipDBToUCB::onTipError>},
    {Msg::TipAck, &UforTipDBDoorCoder::decodeTipAck},
    {Msg::TipActivated, &UforTipDBDoorCoder::decodeTipActivated},
    {Msg::TipInfo, &UforTipDBDoorCoder::decodeTipInfo},
    {Msg::TipListCal, &UforTipDBDoorCoder::decodeTipListCal},
    {Msg::TipList, &UforTipDBDoorCoder::decodeTipList},
};

UforTipDBDoorCoder::UforTipDBDoorCoder()
{
    handleAll(*this, kDecoders);
}

// Shared by the delete, get and activate requests, whose packets differ only in the message id.
void UforTipDBDoorCoder::sendName(Msg msg, const std::string& name)
{
    oadi::StPacket packet(msgId(msg));
    packet.addArg(name);
    sendPacket(packet, kNoDestination);
}

void UforTipDBDoorCoder::onListTips()
{
    sendBare(*this, Msg::ListTips, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onListTips ");
}

void UforTipDBDoorCoder::onListTipsCal()
{
    sendBare(*this, Msg::ListTipsCal, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onListTipsCal ");
}

// Sent as DefTip; its acknowledgement is recognised by that id and reaches the handler as
// onTipAdded.
void UforTipDBDoorCoder::onAddTip(const std::string& name, double diameter, bool bent)
{
    oadi::StPacket packet(msgId(Msg::DefTip));
    packet.addArg(name);
    packet.addArg(diameter, 5);
    packet.addArg(bent);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onAddTip ");
}

void UforTipDBDoorCoder::onDelTip(const std::string& name)
{
    sendName(Msg::DelTip, name);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onDelTip ");
}

void UforTipDBDoorCoder::onGetTip(const std::string& name)
{
    sendName(Msg::GetTip, name);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onGetTip ");
}

void UforTipDBDoorCoder::onSetTip(const std::string& name, const std::string& newName)
{
    oadi::StPacket packet(msgId(Msg::ModTip));
    // The current name goes first and the new one second. Both are plain text, so swapping them
    // would go unnoticed by any type check.
    packet.addArg(name);
    packet.addArg(newName);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onSetTip ");
}

void UforTipDBDoorCoder::onActivateTip(const std::string& name)
{
    sendName(Msg::ActivateTip, name);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onActivateTip ");
}

void UforTipDBDoorCoder::onTipCalibration(const std::string& name, bool calibrated, double x,
                                          double y, double z)
{
    oadi::StPacket packet(msgId(Msg::CalibrateTip));
    packet.addArg(name);
    // The flag does not decide what is sent: the three coordinates follow it even when the tip is
    // not calibrated, so the packet has five arguments in both cases.
    packet.addArg(calibrated);
    packet.addArg(x, -1);
    packet.addArg(y, -1);
    packet.addArg(z, -1);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB::onTipCalibration " << name << " " << calibrated
                                                                      << " X= " << x << " Y= " << y
                                                                      << " Z= " << z);
}

void UforTipDBDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforTipDBDoorCoder", __FILE__, __LINE__);
}

// Answers the define, delete and modify requests with one message. The acknowledged id comes first
// and selects the handler method; the result is passed on as it is, so a failed request also
// reaches the handler.
void UforTipDBDoorCoder::decodeTipAck(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    const int requestId = args.readInt();
    const std::string name = args.readText();
    const bool result = args.readBool();
    const auto request = static_cast<Msg>(requestId);
    // Any integer survives the cast above, so other ids are stopped here. This is also what allows
    // the final else below to stand for ModTip without testing it.
    if (request != Msg::DefTip && request != Msg::DelTip && request != Msg::ModTip)
        DOORTALK_THROW("Bad message aknowledged : " + std::to_string(requestId));
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeTipAck " << requestId << " " << name
                                                                    << " " << result);
    if (request == Msg::DefTip)
        _pCallback->onTipAdded(name, result);
    else if (request == Msg::DelTip)
        _pCallback->onTipDeleted(name, result);
    else
        _pCallback->onTipModified(name, result);
}

void UforTipDBDoorCoder::decodeTipActivated(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(4);
    const std::string name = args.readText();
    const double diameter = args.readDouble();
    // Two flags follow each other here, first calibrated and then active, and the handler takes
    // them in the same order.
    const bool calibrated = args.readBool();
    const bool active = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeTipActivate "
                                          << name << " " << diameter << " " << calibrated << " "
                                          << active);
    _pCallback->onTipActivated(name, diameter, calibrated, active);
}

void UforTipDBDoorCoder::decodeTipInfo(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    const std::string name = args.readText();
    const double diameter = args.readDouble();
    const bool calibrated = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeTipInfo " << name << " " << diameter
                                                                     << " " << calibrated);
    _pCallback->onTipInfo(name, diameter, calibrated);
}

void UforTipDBDoorCoder::decodeTipList(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // Each tip takes a name, a diameter and the bent flag, so two tips need 1 + 2 * 3 = 7
    // arguments.
    const unsigned short n = args.readCount(1, 3, "pLArgs->size() == 1+nbTip*3");
    std::list<ProbeTipProperties> tips;
    for (unsigned short i = 0; i < n; ++i) {
        ProbeTipProperties tip;
        tip.name = args.readText();
        tip.diameter = args.readDouble();
        tip.bent = args.readBool();
        // This message has no calibration field, so the state is set explicitly to unknown instead
        // of suggesting that the tip is uncalibrated.
        tip.calibration = ProbeTipProperties::CalibrationUnknown;
        tips.push_back(tip);
    }
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeTipList " << n);
    _pCallback->onTipList(tips);
}

void UforTipDBDoorCoder::decodeTipListCal(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    // One argument more per tip than in decodeTipList, for the calibration word: two tips need 1 +
    // 2 * 4 = 9 arguments.
    const unsigned short n = args.readCount(1, 4, "pLArgs->size() == 1+nbTip*4");
    std::list<ProbeTipProperties> tips;
    for (unsigned short i = 0; i < n; ++i) {
        ProbeTipProperties tip;
        tip.name = args.readText();
        tip.diameter = args.readDouble();
        tip.bent = args.readBool();
        // Read as text and not with readBool because there are three outcomes: "true" is
        // calibrated, "false" is not calibrated, and any other word is unknown and not an error.
        const std::string word = args.readText();
        tip.calibration = word == "true"    ? ProbeTipProperties::Calibrated
                          : word == "false" ? ProbeTipProperties::NotCalibrated
                                            : ProbeTipProperties::CalibrationUnknown;
        tips.push_back(tip);
    }
    // Required only after the whole list has been read, so the handler never sees part of a list.
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeTipListCal " << n);
    _pCallback->onTipListCal(tips);
}

}  // namespace oisa
