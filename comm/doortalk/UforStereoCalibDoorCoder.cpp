/*
 * Connects the user side to the stereo calibration service. Requests go to the reserved socket,
 * either as a bare message id or with one argument. Events pass from receivePacket through
 * kDecoders to a decoder that reads the arguments strictly in wire order and then calls
 * _pCallback. Three of them need care: Notify packs several events into one message, Progress has
 * two lists of variable length, and NewMeasure has a long fixed layout with the corners sent axis
 * by axis.
 */
#include "comm/doortalk/UforStereoCalibDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/doortalk/StereoCalibMsg.h"
#include "comm/doortalk/StrictNumbers.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

namespace {

// Shared by both ways in which a progress message can fail: a count that is no valid number, and a
// total that does not match the counts.
const char* const kStereoProgressCount = "pLArgs->size() == 5 + 2*k + 2*m";

// A point count of the progress message: a whole number from 0 to 65 535.
unsigned long long stereoPointCount(const std::string& text)
{
    long long value = 0;
    // The sign and the upper limit are tested while the value is still signed. With both counts at
    // 65535 the expected total is 5 + 4 * 65535 = 262145, so the sum in decodeProgress cannot
    // overflow.
    if (!parseWholeNumber(text, value) || value < 0 || value > 0xffff)
        DOORTALK_THROW(kStereoProgressCount);
    return static_cast<unsigned long long>(value);
}

// Consumes exactly three arguments in the order x, y, z and leaves the reader at the next one. The
// caller must have checked the argument count beforehand.
Vector readStereoVector3(ArgReader& args)
{
    Vector v(3, Vector::ZERO);
    for (int i = 0; i < 3; ++i) v[i] = args.readDouble();
    return v;
}

}  // namespace

const MsgDecoder<UforStereoCalibDoorCoder, StereoCalibMsg> UforStereoCalibDoorCoder::kDecoders[] = {
    {Msg::Notify, &UforStereoCalibDoorCoder::decodeNotify},
    {Msg::Error, &UforStereoCalibDoorCoder::decodeError},
    {Msg::Progress, &UforStereoCalibDoorCoder::decodeProgress},
    {Msg::ChangeBar, &UforStereoCalibDoorCoder::decodeChangeBar},
    {Msg::Suspended, &UforStereoCalibDoorCoder::decodeSuspended},
    {Msg::ResetDone, &UforStereoCalibDoorCoder::decodeResetDone},
    {Msg::ModeSet, &UforStereoCalibDoorCoder::decodeModeSet},
    {Msg::NewMeasure, &UforStereoCalibDoorCoder::decodeNewMeasure},
    {Msg::Info, &UforStereoCalibDoorCoder::decodeInfo},
};

UforStereoCalibDoorCoder::UforStereoCalibDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforStereoCalibDoorCoder::onSuspend()
{
    sendBare(*this, Msg::Suspend, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Suspend ");
}

void UforStereoCalibDoorCoder::onSetMode(OAData::SensorCalibMode mode)
{
    oadi::StPacket packet(msgId(Msg::SetMode));
    // The mode travels as an integer; decodeModeSet turns it back into the same enum when the
    // change is reported.
    packet.addArg(static_cast<int>(mode));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib onSetMode " << static_cast<int>(mode));
}

void UforStereoCalibDoorCoder::onAbort()
{
    sendBare(*this, Msg::Abort, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Abort ");
}

void UforStereoCalibDoorCoder::onReset()
{
    sendBare(*this, Msg::Reset, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Reset ");
}

// The flag is sent either way, so false also produces a message. The outcome comes back through
// decodeNotify as onSaved.
void UforStereoCalibDoorCoder::onSave(bool save)
{
    oadi::StPacket packet(msgId(Msg::Save));
    packet.addArg(save);
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send StereoCalib Save " << save);
}

void UforStereoCalibDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforStereoCalibDoorCoder", __FILE__, __LINE__);
}

// One message id stands for several events, told apart by the first argument. Only the code is
// required at first, because the number of further arguments depends on it.
void UforStereoCalibDoorCoder::decodeNotify(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireAtLeast(1);
    const int value = args.readInt();
    // Checked once for all cases, so it also applies to a code that the switch then ignores.
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StereoCalib Notify " << value);
    switch (value) {
    case NotifyStart: _pCallback->onStart(); break;
    case NotifyCompute: _pCallback->onCompute(); break;
    case NotifyDone: {
        // The total of four includes the code already read, leaving the flag and two doubles. The
        // other cases do not look at extra arguments.
        args.requireExactly(4);
        const bool ok = args.readBool();
        const double first = args.readDouble();
        const double second = args.readDouble();
        _pCallback->onDone(ok, first, second);
        break;
    }
    case NotifyFailed: _pCallback->onFailed(); break;
    // Two codes lead to the same handler method, with the result turned into its flag.
    case NotifySaved: _pCallback->onSaved(true); break;
    case NotifyNotSaved: _pCallback->onSaved(false); break;
    case NotifyEnd: _pCallback->onEnd(); break;
    default: break;  // no such notification
    }
}

void UforStereoCalibDoorCoder::decodeError(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const auto error = args.readEnum<StereoCalibData::Error>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Receive StereoCalib Error " << static_cast<int>(error));
    _pCallback->onError(error);
}

// The layout is a value, a flag, the two counts k and m, then k points, m points and a closing
// flag. Each point takes two arguments. With k = 2 and m = 1 that is 5 + 4 + 2 = 11 arguments.
void UforStereoCalibDoorCoder::decodeProgress(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // Four arguments are enough to reach both counts; the exact total can only be tested once
    // these are known.
    args.requireAtLeast(4);
    const int value = args.readInt();
    const bool flag = args.readBool();
    const unsigned long long k = stereoPointCount(args.readText());
    const unsigned long long m = stereoPointCount(args.readText());
    // Must come before the reserves and the loops: it ensures that every coordinate and the
    // closing flag are present, and that nothing is left over.
    if (args.size() != 5 + 2 * k + 2 * m) DOORTALK_THROW(kStereoProgressCount);
    std::vector<Vector> first;
    std::vector<Vector> second;
    first.reserve(k);
    second.reserve(m);
    // Runs the same loop for both lists, first then second, which is the order on the wire. The
    // pairs hold pointers so that the points land in the vectors above and not in copies.
    for (auto [count, list] : {std::make_pair(k, &first), std::make_pair(m, &second)})
        for (unsigned long long i = 0; i < count; ++i) {
            // Points here have two components, unlike the three-component vectors of the new
            // measure message.
            Vector point(2, Vector::ZERO);
            point[0] = args.readDouble();
            point[1] = args.readDouble();
            list->push_back(point);
        }
    const bool last = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Progress ");
    _pCallback->onProgress(value, flag, first, second, last);
}

void UforStereoCalibDoorCoder::decodeChangeBar(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(2);
    std::string bar = args.readText();
    const int value = args.readInt();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Change Bar ");
    // The name is moved because it is not needed afterwards; the trace above does not use it.
    _pCallback->onChangeBar(std::move(bar), value);
}

void UforStereoCalibDoorCoder::decodeSuspended(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool suspended = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Suspended ");
    _pCallback->onSuspended(suspended);
}

void UforStereoCalibDoorCoder::decodeResetDone(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    const bool done = args.readBool();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib ResetDone ");
    _pCallback->onResetDone(done);
}

// Seven arguments: the mode and two groups of three doubles. The first group is complete before
// the second starts, so the groups are not interleaved.
void UforStereoCalibDoorCoder::decodeModeSet(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(7);
    const auto mode = args.readEnum<OAData::SensorCalibMode>();
    double first[3];
    double second[3];
    for (double& v : first) v = args.readDouble();
    for (double& v : second) v = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib ModeSet ");
    // Both arrays are local and end with this call; a handler that keeps the values must copy
    // them.
    _pCallback->onModeSet(mode, first, second);
}

// The 26 arguments are three leading values, two boxes of five (flag, three coordinates, one
// value), twelve corner coordinates and the closing flag: 3 + 10 + 12 + 1. Any change to the
// layout must change this number and the sender together.
void UforStereoCalibDoorCoder::decodeNewMeasure(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(26);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib NewMeasure ");
    // Every value gets its own local, read in its own statement. The order of evaluation inside a
    // call is not fixed in C++, so reading within the handler call could scramble the fields.
    const bool bDetected = args.readBool();
    const unsigned int calibPercent = static_cast<unsigned int>(args.readInt());
    const unsigned int brickPercent = static_cast<unsigned int>(args.readInt());
    const bool isInsideBox1 = args.readBool();
    const Vector box1 = readStereoVector3(args);
    const double box1Value = args.readDouble();
    const bool isInsideBox2 = args.readBool();
    const Vector box2 = readStereoVector3(args);
    const double box2Value = args.readDouble();
    LOG4CPLUS_TRACE(g_doorTalkLogger, "bDetected " << bDetected);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "calibPercent " << calibPercent);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "brickPercent " << brickPercent);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "isInsideBox1 " << isInsideBox1);
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "Box 1 " << box1[0] << " " << box1[1] << " " << box1[2] << " " << box1Value);
    LOG4CPLUS_TRACE(g_doorTalkLogger, "isInsideBox2 " << isInsideBox2);
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "Box 2 " << box2[0] << " " << box2[1] << " " << box2[2] << " " << box2Value);
    // The vectors are created at full size first, because the loop below fills one component of
    // all four at a time.
    Vector corners[4] = {Vector(3, Vector::ZERO), Vector(3, Vector::ZERO),
                         Vector(3, Vector::ZERO), Vector(3, Vector::ZERO)};
    // Corners arrive by axis, not by corner: the x of all four, then the y of all four, then the
    // z. They start at argument 14, so the y of the second corner is argument 14 + 4 + 1 = 19.
    for (int i = 0; i < 3; ++i) {
        LOG4CPLUS_TRACE(g_doorTalkLogger, "vC " << i);
        for (Vector& v : corners) v[i] = args.readDouble();
        LOG4CPLUS_TRACE(g_doorTalkLogger, "vC " << i << " done");
    }
    // The labels follow the order of the corners array, which is also the order in which the
    // corners are passed to the handler.
    const char* const names[] = {"vCA ", "vCB ", "vCC ", "vCD "};
    for (int c = 0; c < 4; ++c)
        LOG4CPLUS_TRACE(g_doorTalkLogger, names[c] << corners[c][0] << " " << corners[c][1] << " "
                                                   << corners[c][2]);
    const bool isDazzled = args.readBool();
    LOG4CPLUS_TRACE(g_doorTalkLogger, "isDazzled " << isDazzled);
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "decode call OnNewMeasure");
    _pCallback->OnNewMeasure(bDetected, calibPercent, brickPercent, isInsideBox1, box1, box1Value,
                             isInsideBox2, box2, box2Value, corners[0], corners[1], corners[2],
                             corners[3], isDazzled);
    // Together with the trace before the call, this line shows in the log whether the handler
    // returned; it is not reached if the handler throws.
    LOG4CPLUS_TRACE(g_doorTalkLogger, "decode OnNewMeasure called");
}

void UforStereoCalibDoorCoder::decodeInfo(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    args.requireExactly(1);
    // A single number is delivered as it was read, with no range check here.
    const double value = args.readDouble();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received StereoCalib Info ");
    _pCallback->onInfo(value);
}

}  // namespace oisa
