#include "comm/doortalk/OAForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <boost/pointer_cast.hpp>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/OAMsg.h"
#include "comm/oadi/CommServer.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

namespace {

const unsigned int kEveryConnection = oadi::Coder::kNoDestination;

// Reserves the requesting connection for the time of an identification and
// puts back what was reserved before.
class IdentifyingScope {
public:
    IdentifyingScope(OAForUDoorCoder& coder, bool& identifying, unsigned int sockId)
        : _coder(coder), _identifying(identifying), _previous(coder.reservedSockId())
    {
        _coder.reserveDestSockId(sockId);
        _identifying = true;
    }
    ~IdentifyingScope()
    {
        _identifying = false;
        if (_previous == oadi::Coder::kNoDestination)
            _coder.releaseDestSocket();
        else
            _coder.reserveDestSockId(_previous);
    }
    IdentifyingScope(const IdentifyingScope&) = delete;
    IdentifyingScope& operator=(const IdentifyingScope&) = delete;

private:
    OAForUDoorCoder& _coder;
    bool& _identifying;
    unsigned int _previous;
};

}  // namespace

const MsgDecoder<OAForUDoorCoder, OAMsg> OAForUDoorCoder::kDecoders[] = {
    {Msg::Shutdown, &OAForUDoorCoder::decodeShutdown},
    {Msg::Action, &OAForUDoorCoder::decodeAction},
    {Msg::Mode, &OAForUDoorCoder::decodeMode},
    {Msg::SetFrequency, &OAForUDoorCoder::decodeSetFrequency},
    {Msg::GetRefFrame, &OAForUDoorCoder::bare<&UtoOACB::onGetRefFrame>},
    {Msg::SetReferenceFrame, &OAForUDoorCoder::decodeSetReferenceFrame},
    {Msg::View, &OAForUDoorCoder::decodeView},
    {Msg::Identify, &OAForUDoorCoder::decodeIdentify},
    {Msg::SetStandBy, &OAForUDoorCoder::decodeSetStandBy},
    {Msg::Relay, &OAForUDoorCoder::decodeRelay},
    {Msg::File, &OAForUDoorCoder::decodeFile},
    {Msg::SetObjectToDetect, &OAForUDoorCoder::decodeSetObjectToDetect},
};

OAForUDoorCoder::OAForUDoorCoder()
{
    handleAll(*this, kDecoders);
}

void OAForUDoorCoder::onIdentify(bool identified, IdentificationError error)
{
    oadi::StPacket packet(msgId(Msg::IdentifyResult));
    packet.addArg(identified);
    packet.addArg(static_cast<int>(error));
    if (identified && _bIdentifying) {
        if (auto server = boost::dynamic_pointer_cast<oadi::CommServer>(_pCommDoor))
            server->markIdentified(_nIdentifyingSockId, _sIdentifyingName, _sIdentifyingVersion);
    }
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t OAForUDoorCoder::onIdentify ");
}

void OAForUDoorCoder::onActionAccept(OAData::Actions action, OAData::Accept accept)
{
    oadi::StPacket packet(msgId(Msg::ActionAccept));
    packet.addArg(static_cast<int>(action));
    packet.addArg(static_cast<int>(accept));
    sendPacket(packet, reservedSockId());
    // A refused or ended action gives its connection back.
    if (accept != OAData::Accepted) releaseDestSocket();
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t Action Accept ");
}

void OAForUDoorCoder::onReferenceFrame(const std::string& name, bool flag)
{
    oadi::StPacket packet(msgId(Msg::ReferenceFrame));
    packet.addArg(name);
    packet.addArg(flag);
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onReferenceFrame ");
}

void OAForUDoorCoder::onInfoAction(OAData::Actions action, int state)
{
    oadi::StPacket packet(msgId(Msg::InfoAction));
    packet.addArg(static_cast<int>(action));
    packet.addArg(state);
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onInfoAction " << static_cast<int>(action) << " "
                                                              << state);
}

void OAForUDoorCoder::onModeSet(OAData::OmbrelMode mode)
{
    oadi::StPacket packet(msgId(Msg::ModeSet));
    packet.addArg(static_cast<int>(mode));
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onModeSet ");
}

void OAForUDoorCoder::onSuperUserInfo(bool console, bool images, bool logImages)
{
    oadi::StPacket packet(msgId(Msg::SuperUserInfo));
    packet.addArg(console);
    packet.addArg(images);
    packet.addArg(logImages);
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onInfoViewing console: "
                                          << console << " images: " << images
                                          << " log images : " << logImages);
}

void OAForUDoorCoder::onAdvice(OAData::OAMessages message, const std::string& text, bool strong)
{
    oadi::StPacket packet(msgId(Msg::Advice));
    packet.addArg(static_cast<int>(message));
    packet.addArg(text);
    packet.addArg(strong);
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onAdvice : " << static_cast<int>(message) << " "
                                                            << text << " strong: " << strong);
}

void OAForUDoorCoder::onUserLevel(int level)
{
    oadi::StPacket packet(msgId(Msg::UserLevel));
    packet.addArg(level);
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onUserLevel ");
}

void OAForUDoorCoder::onRelay(std::string text)
{
    oadi::StPacket packet(msgId(Msg::Relay));
    packet.addArg(text);
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onRelay ");
}

void OAForUDoorCoder::onObjectToDetectSet(std::string sId, bool flag,
                                          OAData::SetDetectResult result)
{
    oadi::StPacket packet(msgId(Msg::ObjectToDetectSet));
    packet.addArg(sId);
    packet.addArg(flag);
    packet.addArg(static_cast<int>(result));
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onObjectToDetectSet ");
}

void OAForUDoorCoder::onFrequencySet(double frequency)
{
    oadi::StPacket packet(msgId(Msg::FrequencySet));
    packet.addArg(frequency, 5);
    sendPacket(packet, kEveryConnection);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onFrequencySet ");
}

void OAForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "OAForUDoorCoder", __FILE__, __LINE__);
}

void OAForUDoorCoder::decodeShutdown(const oadi::StPacket& packet, unsigned int)
{
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_INFO(g_doorTalkLogger, "Receive Shutdown ");
    _pCallback->onShutdownServer();
}

void OAForUDoorCoder::decodeAction(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto action = args.readEnum<OAData::Actions>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Action " << static_cast<int>(action));
    _pCallback->onAction(action);
}

void OAForUDoorCoder::decodeMode(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto mode = args.readEnum<OAData::OmbrelMode>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Mode request " << static_cast<int>(mode));
    _pCallback->onReqMode(mode);
}

void OAForUDoorCoder::decodeSetFrequency(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const double frequency = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive onSetFrequency : " << frequency);
    _pCallback->onSetFrequency(frequency);
}

void OAForUDoorCoder::decodeSetReferenceFrame(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const std::string name = args.readText();
    const bool flag = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive SetRefFrame " << name << " " << flag);
    _pCallback->onSetReferenceFrame(name, flag);
}

void OAForUDoorCoder::decodeView(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const int selector = args.readInt();
    const bool show = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive ReqView " << selector << " " << show);
    switch (static_cast<OAView>(selector)) {
    case OAView::Console: _pCallback->onViewConsole(show); break;
    case OAView::Images: _pCallback->onViewImages(show); break;
    case OAView::LogImages: _pCallback->onLogImages(show); break;
    default: break;  // no such view
    }
}

void OAForUDoorCoder::decodeIdentify(const oadi::StPacket& packet, unsigned int sockId)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const std::string name = args.readText();
    const std::string version = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive OAForUDoorCoder::Identify " << name << " "
                                                                           << version);
    _nIdentifyingSockId = sockId;
    _sIdentifyingName = name;
    _sIdentifyingVersion = version;
    IdentifyingScope scope(*this, _bIdentifying, sockId);
    _pCallback->onIdentify(name, version);
}

void OAForUDoorCoder::decodeSetStandBy(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool standBy = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive onSetStandBy : " << standBy);
    _pCallback->onSetStandBy(standBy);
}

void OAForUDoorCoder::decodeRelay(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string text = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Relay : " << text);
    _pCallback->onRelay(text);
}

void OAForUDoorCoder::decodeFile(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string path = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive File : " << path);
    _pCallback->onFile(path, 0, std::string());
}

void OAForUDoorCoder::decodeSetObjectToDetect(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(6);
    const std::string sId = args.readText();
    const unsigned short nSize = args.readCount(6, 1, "pLArgs->size() == 6 + nSize");
    std::vector<double> values;
    values.reserve(nSize);
    for (unsigned short i = 0; i < nSize; ++i) values.push_back(args.readDouble());
    const bool flag1 = args.readBool();
    const unsigned short number = args.readUShort();
    const bool flag2 = args.readBool();
    const bool flag3 = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive onSetObjectToDetect : " << sId);
    _pCallback->onSetObjectToDetect(sId, std::move(values), flag1, number, flag2, flag3);
}

}  // namespace oisa
