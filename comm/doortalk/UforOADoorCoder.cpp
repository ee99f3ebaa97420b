/*
 * Turns application-control calls into numbered packets, and incoming packets back into callback
 * calls. On the way out, a method takes an id from Msg, appends its arguments in a fixed order and
 * hands the packet to sendRequest, or uses sendBare when there is nothing to append. On the way
 * in, receivePacket gives the packet to dispatch together with kDecoders; a decoder then checks
 * the argument count, reads the arguments in order, tests _pCallback and calls it. Argument order
 * and the numbers behind the enums are the contract with the peer, so both ends must change
 * together.
 */
#include "comm/doortalk/UforOADoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/OAMsg.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

// The same table goes to handleAll in the constructor and to dispatch in receivePacket, so a new
// incoming message needs a row here as well as its decoder. Msg::Relay is the one id listed here
// that this class also sends; its other requests have ids of their own.
const MsgDecoder<UforOADoorCoder, OAMsg> UforOADoorCoder::kDecoders[] = {
    {Msg::FrequencySet, &UforOADoorCoder::decodeFrequencySet},
    {Msg::ActionAccept, &UforOADoorCoder::decodeActionAccept},
    {Msg::ReferenceFrame, &UforOADoorCoder::decodeReferenceFrame},
    {Msg::InfoAction, &UforOADoorCoder::decodeInfoAction},
    {Msg::ModeSet, &UforOADoorCoder::decodeModeSet},
    {Msg::SuperUserInfo, &UforOADoorCoder::decodeSuperUserInfo},
    {Msg::Advice, &UforOADoorCoder::decodeAdvice},
    {Msg::UserLevel, &UforOADoorCoder::decodeUserLevel},
    {Msg::IdentifyResult, &UforOADoorCoder::decodeIdentify},
    {Msg::Relay, &UforOADoorCoder::decodeRelay},
    {Msg::ObjectToDetectSet, &UforOADoorCoder::decodeObjectToDetectSet},
};

UforOADoorCoder::UforOADoorCoder()
{
    handleAll(*this, kDecoders);
}

// Common exit for the requests that carry arguments. It passes kNoDestination, where the alignment
// and rigid-body coders pass reservedSockId(). The two sendBare calls in this file name the
// destination themselves, so a change of addressing has to be made there too.
void UforOADoorCoder::sendRequest(const oadi::StPacket& packet)
{
    sendPacket(packet, oadi::Coder::kNoDestination);
}

void UforOADoorCoder::onIdentify(const std::string& name, std::string version)
{
    oadi::StPacket packet(msgId(Msg::Identify));
    packet.addArg(name);
    packet.addArg(version);
    sendRequest(packet);
    // Traced after sending, as in the other requests here, so an exception thrown while building
    // or sending the packet leaves no "Send" line in the log.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send UforOADoorCoder::onIdentify ");
}

void UforOADoorCoder::onSetFrequency(double frequency)
{
    oadi::StPacket packet(msgId(Msg::SetFrequency));
    packet.addArg(frequency, 5);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send onSetFrequency ");
}

void UforOADoorCoder::onSetStandBy(bool standBy)
{
    oadi::StPacket packet(msgId(Msg::SetStandBy));
    packet.addArg(standBy);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send onSetStandBy ");
}

void UforOADoorCoder::onShutdownServer()
{
    sendBare(*this, Msg::Shutdown, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Shutdown ");
}

void UforOADoorCoder::onAction(OAData::Actions action)
{
    oadi::StPacket packet(msgId(Msg::Action));
    // The enum travels as its number, so renumbering OAData::Actions changes the protocol. The
    // same enum comes back in decodeActionAccept and decodeInfoAction, which turn the number into
    // an enumerator again.
    packet.addArg(static_cast<int>(action));
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Action ");
}

void UforOADoorCoder::onReqMode(OAData::OmbrelMode mode)
{
    oadi::StPacket packet(msgId(Msg::Mode));
    packet.addArg(static_cast<int>(mode));
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Mode Request ");
}

void UforOADoorCoder::onGetRefFrame()
{
    sendBare(*this, Msg::GetRefFrame, kNoDestination);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send GetRefFrame ");
}

void UforOADoorCoder::onSetReferenceFrame(const std::string& name, bool flag)
{
    oadi::StPacket packet(msgId(Msg::SetReferenceFrame));
    packet.addArg(name);
    packet.addArg(flag);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onSetReferenceFrame ");
}

void UforOADoorCoder::onViewConsole(bool show)
{
    // Console, Images and LogImages share the id Msg::View: the first argument tells which of them
    // is meant and the second turns it on or off. The selector must stay first, since the id alone
    // does not tell the three requests apart.
    oadi::StPacket packet(msgId(Msg::View));
    packet.addArg(static_cast<int>(OAView::Console));
    packet.addArg(show);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onViewConsole ");
}

void UforOADoorCoder::onViewImages(bool show)
{
    oadi::StPacket packet(msgId(Msg::View));
    packet.addArg(static_cast<int>(OAView::Images));
    packet.addArg(show);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onViewImages ");
}

void UforOADoorCoder::onLogImages(bool on)
{
    oadi::StPacket packet(msgId(Msg::View));
    packet.addArg(static_cast<int>(OAView::LogImages));
    packet.addArg(on);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onLogImages ");
}

void UforOADoorCoder::onRelay(std::string text)
{
    oadi::StPacket packet(msgId(Msg::Relay));
    packet.addArg(text);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onRelay ");
}

// The list has a variable length, so its count goes ahead of it and the fixed arguments follow.
// With two values the order is sId, the count 2, both values, flag1, number, flag2, flag3. The
// count is added before anything is sent, so a list refused for its size leaves no partial request
// with the peer.
void UforOADoorCoder::onSetObjectToDetect(std::string sId, std::vector<double> values,
                                          bool flag1, unsigned short number, bool flag2,
                                          bool flag3)
{
    oadi::StPacket packet(msgId(Msg::SetObjectToDetect));
    packet.addArg(sId);
    addCount(packet, values.size());
    for (double v : values) packet.addArg(v, 5);
    packet.addArg(flag1);
    // An unsigned short is at most 65535 and fits an int of 32 bits, so the cast keeps the value
    // and makes the choice of the int form of addArg explicit.
    packet.addArg(static_cast<int>(number));
    packet.addArg(flag2);
    packet.addArg(flag3);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onSetObjectToDetect ");
}

void UforOADoorCoder::onFile(const std::string& path, int, std::string)
{
    oadi::StPacket packet(msgId(Msg::File));
    packet.addArg(path);
    sendRequest(packet);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send\t onFile ");
}

void UforOADoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    // Needed for the trace only; dispatch gets the whole packet and the table.
    const int id = packet.getMsgId();
    LOG4CPLUS_TRACE(g_doorTalkLogger, "receive Ufor OA Packet " << id);
    dispatch(*this, kDecoders, packet, sockId, "UforOADoorCoder", __FILE__, __LINE__);
}

// Model for the decoders below: check the exact argument count, read into locals, test the
// handler, trace, then call. The callback therefore sees complete values only, and a packet with a
// wrong count is refused before the first read.
void UforOADoorCoder::decodeFrequencySet(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const double frequency = args.readDouble();
    // Must stay ahead of the call, because _pCallback is dereferenced right after. Standing behind
    // the reads, it also lets a malformed packet fail on its arguments first, whether or not a
    // handler is stored.
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive onFrequencySet : " << frequency);
    _pCallback->onFrequencySet(frequency);
}

void UforOADoorCoder::decodeActionAccept(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    // Each read advances the reader, so the order of these statements is the order on the wire.
    // Reading straight into the argument list of the callback would not do, as C++ leaves the
    // evaluation order of function arguments open.
    const auto action = args.readEnum<OAData::Actions>();
    const auto accept = args.readEnum<OAData::Accept>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Action Accept " << static_cast<int>(action) << " "
                                                                << static_cast<int>(accept));
    _pCallback->onActionAccept(action, accept);
}

void UforOADoorCoder::decodeReferenceFrame(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const std::string name = args.readText();
    const bool flag = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive RefFrame " << name << " " << flag);
    _pCallback->onReferenceFrame(name, flag);
}

void UforOADoorCoder::decodeInfoAction(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    const auto action = args.readEnum<OAData::Actions>();
    // Unlike the action, the state is handed on as a plain int, so its meaning is left to the
    // callback.
    const int state = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive InfoAction action : " << static_cast<int>(action)
                                                                     << " state :" << state);
    _pCallback->onInfoAction(action, state);
}

void UforOADoorCoder::decodeModeSet(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto mode = args.readEnum<OAData::OmbrelMode>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive InfoMode measure : " << static_cast<int>(mode));
    _pCallback->onModeSet(mode);
}

// The three flags have the same type, so exchanging two reads would still compile and silently
// swap the views. The order is console, images, log images. In the log this message appears as
// "InfoViewing", not under the name of the method.
void UforOADoorCoder::decodeSuperUserInfo(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    const bool console = args.readBool();
    const bool images = args.readBool();
    const bool logImages = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive InfoViewing console: "
                                          << console << " images: " << images
                                          << " log images: " << logImages);
    _pCallback->onSuperUserInfo(console, images, logImages);
}

void UforOADoorCoder::decodeAdvice(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // Message code, text and flag are all mandatory: an advice without text still needs its text
    // argument to reach the count of three.
    args.requireExactly(3);
    const auto message = args.readEnum<OAData::OAMessages>();
    const std::string text = args.readText();
    const bool strong = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Advice action: " << static_cast<int>(message) << " "
                                                                 << text << " strong: " << strong);
    _pCallback->onAdvice(message, text, strong);
}

void UforOADoorCoder::decodeUserLevel(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const int level = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive User Level : " << level);
    _pCallback->onUserLevel(level);
}

void UforOADoorCoder::decodeIdentify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // The error code is required even when identified is true, so a successful answer also has two
    // arguments. Both values are passed on together, and the callback decides how they combine.
    args.requireExactly(2);
    const bool identified = args.readBool();
    const auto error = args.readEnum<IdentificationError>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive UforOADoorCoder::Identify "
                                          << identified << " " << static_cast<int>(error));
    _pCallback->onIdentify(identified, error);
}

// Incoming half of the relay: onRelay sends one text under the same id, and this reads one text
// back, so the two layouts must stay equal.
void UforOADoorCoder::decodeRelay(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const std::string text = args.readText();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive Relay : " << text);
    _pCallback->onRelay(text);
}

void UforOADoorCoder::decodeObjectToDetectSet(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(3);
    const std::string sId = args.readText();
    const bool flag = args.readBool();
    const auto result = args.readEnum<OAData::SetDetectResult>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    // Only sId is traced; the flag and the result reach the callback but not the log.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive onObjectToDetectSet : " << sId);
    _pCallback->onObjectToDetectSet(sId, flag, result);
}

}  // namespace oisa
