#include "comm/doortalk/TipDBForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

TipDBToUCB::~TipDBToUCB() = default;

UtoTipDBCB::~UtoTipDBCB() = default;

TipDBForUDoorCoder::TipDBForUDoorCoder()
{
    for (int id : {61, 53, 76, 50, 51, 52, 62, 59}) handle(id);
}

void TipDBForUDoorCoder::onTipList(std::list<ProbeTipProperties>& tips)
{
    oadi::StPacket packet(61);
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
    oadi::StPacket packet(58);
    addCount(packet, tips.size());
    for (const auto& tip : tips) {
        packet.addArg(tip.name);
        packet.addArg(tip.diameter, 5);
        packet.addArg(tip.bent);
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
    sendPacket(oadi::StPacket(54), kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipError ");
}

void TipDBForUDoorCoder::sendAck(int requestId, const std::string& name, bool result)
{
    oadi::StPacket packet(55);
    packet.addArg(requestId);
    packet.addArg(name);
    packet.addArg(result);
    sendPacket(packet, kNoDestination);
}

void TipDBForUDoorCoder::onTipAdded(const std::string& name, bool result)
{
    sendAck(76, name, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipAdded ");
}

void TipDBForUDoorCoder::onTipDeleted(const std::string& name, bool result)
{
    sendAck(50, name, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipDeleted ");
}

void TipDBForUDoorCoder::onTipModified(const std::string& name, bool result)
{
    sendAck(51, name, result);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipModified ");
}

void TipDBForUDoorCoder::onTipActivated(const std::string& name, double diameter,
                                        bool calibrated, bool active)
{
    oadi::StPacket packet(56);
    packet.addArg(name);
    packet.addArg(diameter, 5);
    packet.addArg(calibrated);
    packet.addArg(active);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipActivated ");
}

void TipDBForUDoorCoder::onTipInfo(const std::string& name, double diameter, bool calibrated)
{
    oadi::StPacket packet(57);
    packet.addArg(name);
    packet.addArg(diameter, 5);
    packet.addArg(calibrated);
    sendPacket(packet, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send TipDB: onTipInfo ");
}

void TipDBForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    const int id = packet.getMsgId();
    switch (id) {
    case 61:
        requireHandler(bool(_pCallback), id);
        _pCallback->onListTips();
        break;
    case 53:
        requireHandler(bool(_pCallback), id);
        _pCallback->onListTipsCal();
        break;
    case 50:
    case 52:
    case 62: decodeWorkOnTip(packet, sockId); break;
    case 51: decodeModTip(packet, sockId); break;
    case 59: decodeCalibrateTip(packet, sockId); break;
    case 76: decodeDefTip(packet, sockId); break;
    default: badMessageId("TipDBForUDoorCoder", id, __FILE__, __LINE__);
    }
}

void TipDBForUDoorCoder::decodeWorkOnTip(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string name = args.readText();
    const int id = packet.getMsgId();
    if (id != 50 && id != 52 && id != 62)
        DOORTALK_THROW("Bad TipDBForUDoorCoder::decodeWorkOnTip Packet Message Id  " +
                       std::to_string(id));
    requireHandler(bool(_pCallback), id);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeWorkOnTip " << name);
    if (id == 50)
        _pCallback->onDelTip(name);
    else if (id == 52)
        _pCallback->onGetTip(name);
    else
        _pCallback->onActivateTip(name);
}

void TipDBForUDoorCoder::decodeDefTip(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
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
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive TipDB decodeSetTip " << name << " " << newName);
    _pCallback->onSetTip(name, newName);
}

void TipDBForUDoorCoder::decodeCalibrateTip(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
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
