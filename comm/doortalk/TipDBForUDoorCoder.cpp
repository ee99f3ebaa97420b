/*
 * Translates between packets and C++ calls for the server end of the tip service. Outgoing events
 * put their values into a packet in a fixed order and send it with kNoDestination; the add, delete
 * and modify results share sendAck. Incoming packets enter through receivePacket, which uses
 * kDecoders to pick a method that reads the arguments and calls the handler in _pCallback. The
 * handler has to be installed with setCallback before requests arrive, since the decode methods
 * require it ahead of the call.
 */
#include "comm/doortalk/TipDBForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/TipDBMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// The other virtual functions of TipDBToUCB are inline, so with GCC or Clang this out-of-line
// destructor decides that the class's vtable is emitted here. Dropping this file from a link
// breaks users of the interface.
TipDBToUCB::~TipDBToUCB() = default;

UtoTipDBCB::~UtoTipDBCB() = default;

// The same table serves handleAll in the constructor and dispatch in receivePacket, so a new
// request needs one row here. The header fixes the length at 8, and a different number of rows
// does not compile. ListTips and the reply TipList share id 61; the direction alone tells them
// apart.
const MsgDecoder<TipDBForUDoorCoder, TipDBMsg> TipDBForUDoorCoder::kDecoders[] = {
    {Msg::ListTips, &TipDBForUDoorCoder::bare<&UtoTipDBCB::onListTips>},
    {Msg::ListTipsCal, &TipDBForUDoorCoder::bare<&UtoTipDBCB::onListTipsCal>},
    {Msg::DelTip, &TipDBForUDoorCoder::decodeWorkOnTip},
    {Msg::GetTip, &TipDBForUDoorCoder::decodeWorkOnTip},
    {Msg::ActivateTip, &TipDBForUDoorCoder::decodeWorkOnTip},
    {Msg::ModTip, &TipDBForUDoorCoder::decodeModTip},
    {Msg::CalibrateTip, &TipDBForUDoorCoder::decodeCalibrateTip},
    {Msg::DefTip, &TipDBForUDoorCoder::decodeDefTip},
};

TipDBForUDoorCoder::TipDBForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void TipDBForUDoorCoder::onTipList(std::list<ProbeTipProperties>& tips)
{
    oadi::StPacket packet(msgId(Msg::TipList));
    // The count leads so that a reader knows how many groups of three follow: two tips give 1 + 2
    // * 3 = 7 arguments.
    addCount(packet, tips.size());
    for (const auto& tip : tips) {
        packet.addArg(tip.name);
        packet.addArg(tip.diameter, 5);
        packet.addArg(tip.bent);
    }
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipList ");
}

void TipDBForUDoorCoder::onTipListCal(std::list<ProbeTipProperties>& tips)
{
    oadi::StPacket packet(msgId(Msg::TipListCal));
    addCount(packet, tips.size());
    for (const auto& tip : tips) {
        packet.addArg(tip.name);
        packet.addArg(tip.diameter, 5);
        packet.addArg(tip.bent);
        // Each branch adds exactly one argument, which keeps the group at four per tip. A state
        // that added none would shift the values of the tips after it.
        if (tip.calibration == ProbeTipProperties::Calibrated)
            packet.addArg(true);
        else if (tip.calibration == ProbeTipProperties::NotCalibrated)
            packet.addArg(false);
        else
            packet.addArg("?");
    }
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipListCal ");
}

void TipDBForUDoorCoder::onTipError()
{
    sendBare(*this, Msg::TipError, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipError ");
}

void TipDBForUDoorCoder::sendAck(Msg request, const std::string& name, bool result)
{
    oadi::StPacket packet(msgId(Msg::TipAck));
    // The request id comes first because the three results share one message: deleting "T1" with
    // success sends message 55 with 50, "T1", true.
    packet.addArg(msgId(request));
    packet.addArg(name);
    packet.addArg(result);
    sendPacket(packet, kNoDestination);
}

void TipDBForUDoorCoder::onTipAdded(const std::string& name, bool result)
{
    sendAck(Msg::DefTip, name, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipAdded ");
}

void TipDBForUDoorCoder::onTipDeleted(const std::string& name, bool result)
{
    sendAck(Msg::DelTip, name, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipDeleted ");
}

void TipDBForUDoorCoder::onTipModified(const std::string& name, bool result)
{
    sendAck(Msg::ModTip, name, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipModified ");
}

void TipDBForUDoorCoder::onTipActivated(const std::string& name, double diameter,
                                        bool calibrated, bool active)
{
    oadi::StPacket packet(msgId(Msg::TipActivated));
    packet.addArg(name);
    packet.addArg(diameter, 5);
    packet.addArg(calibrated);
    packet.addArg(active);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipActivated ");
}

void TipDBForUDoorCoder::onTipInfo(const std::string& name, double diameter, bool calibrated)
{
    oadi::StPacket packet(msgId(Msg::TipInfo));
    packet.addArg(name);
    packet.addArg(diameter, 5);
    packet.addArg(calibrated);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipInfo ");
}

void TipDBForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "TipDBForUDoorCoder", __FILE__, __LINE__);
}

void TipDBForUDoorCoder::decodeWorkOnTip(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string name = args.readText();
    const int id = packet.getMsgId();
    // Guards the final else below, which takes any remaining id for ActivateTip. Another request
    // routed here in kDecoders must be added to both this test and the branches.
    if (id != msgId(Msg::DelTip) && id != msgId(Msg::GetTip) && id != msgId(Msg::ActivateTip))
        DOORTALK_THROW("Bad TipDBForUDoorCoder::decodeWorkOnTip Packet Message Id  " +
                       std::to_string(id));
    requireHandler(bool(_pCallback), id);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeWorkOnTip " << name);
    if (id == msgId(Msg::DelTip))
        _pCallback->onDelTip(name);
    else if (id == msgId(Msg::GetTip))
        _pCallback->onGetTip(name);
    else
        _pCallback->onActivateTip(name);
}

void TipDBForUDoorCoder::decodeDefTip(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    // Each read takes the next argument, so these statements follow the order on the wire. Folding
    // them into the onAddTip call would lose that order, as C++ does not fix the order in which
    // function arguments are evaluated.
    const std::string name = args.readText();
    const double diameter = args.readDouble();
    const bool bent = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    _pCallback->onAddTip(name, diameter, bent);
}

void TipDBForUDoorCoder::decodeModTip(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const std::string name = args.readText();
    const std::string newName = args.readText();
    // Checked after the reads, so a malformed packet is reported as such even when no handler is
    // installed.
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeSetTip " << name << " " << newName);
    _pCallback->onSetTip(name, newName);
}

void TipDBForUDoorCoder::decodeCalibrateTip(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // Name, flag and three coordinates make five; the coordinates are required even when the flag
    // is false.
    args.requireExactly(5);
    const std::string name = args.readText();
    const bool calibrated = args.readBool();
    const double x = args.readDouble();
    const double y = args.readDouble();
    const double z = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeCalibrateTip "
                                          << name << " " << calibrated << "X= " << x << " Y= "
                                          << y << " Z= " << z);
    _pCallback->onTipCalibration(name, calibrated, x, y, z);
}

}  // namespace oisa
