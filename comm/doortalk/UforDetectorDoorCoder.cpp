/*
 * Turns measurement events received on the user side into calls on the stored DetectorToUCB.
 * receivePacket selects a row of kDecoders; the decode method reads the whole packet into local
 * variables, requires _pCallback and only then calls it. Both pose messages end in onPose, whose
 * overloads differ by a leading flag or by a text id with a list of flag sets.
 */
#include "comm/doortalk/UforDetectorDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DetectorMsg.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

namespace {

// A flag set as decimal, kept to its 32 bits.
unsigned long flagSetOf(const std::string& text)
{
    // strtoul reports nothing for bad text: without leading digits the result is 0. The cast makes
    // the width independent of the platform's unsigned long, so "-1" gives 4294967295 with 32 or
    // 64 bits.
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

void readPoseMatrix(ArgReader& args, double& date, double* matrix)
{
    // Consumes 17 arguments, the date and then 16 matrix elements. The caller must have checked
    // the argument count and must supply room for 16 doubles.
    date = args.readDouble();
    for (int i = 0; i < 16; ++i) matrix[i] = args.readDouble();
}

}  // namespace

const MsgDecoder<UforDetectorDoorCoder, DetectorMsg> UforDetectorDoorCoder::kDecoders[] = {
    {Msg::MeasureFailed, &UforDetectorDoorCoder::bare<&DetectorToUCB::onMeasureFailed>},
    {Msg::Acknowledge, &UforDetectorDoorCoder::bare<&DetectorToUCB::onAcknowledge>},
    {Msg::MeasuredPoint, &UforDetectorDoorCoder::decodeMeasure},
    {Msg::Pose, &UforDetectorDoorCoder::decodePose},
    {Msg::RfPose, &UforDetectorDoorCoder::decodeRfPose},
};

UforDetectorDoorCoder::UforDetectorDoorCoder()
{
    handleAll(*this, kDecoders);
}

void UforDetectorDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int sockId)
{
    dispatch(*this, kDecoders, packet, sockId, "UforDetectorDoorCoder", __FILE__, __LINE__);
}

void UforDetectorDoorCoder::decodeMeasure(const oadi::StPacket& packet, unsigned int)
{
    MeasuredPoint m = decodeMeasuredPoint(packet);
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Detector measure "
                                          << m.point[0] << " " << m.point[1] << " " << m.point[2]
                                          << " shotMode " << static_cast<int>(m.mode));
    _pCallback->onMeasure(m.point, m.direction, m.mode);
}

void UforDetectorDoorCoder::decodePose(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // One flag, one date, 16 matrix elements and one mode make 19.
    args.requireAtLeast(19);
    const bool flag = args.readBool();
    double date = 0;
    double matrix[16];
    readPoseMatrix(args, date, matrix);
    const auto mode = args.readEnum<OAData::ProbeMode>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Received Detector Pose " << flag << " " << date << " "
                                                                << static_cast<int>(mode));
    // The matrix lives on this stack frame, so a handler that needs it after the call has to copy
    // it.
    _pCallback->onPose(flag, date, matrix, mode);
}

void UforDetectorDoorCoder::decodeRfPose(const oadi::StPacket& packet, unsigned int)
{
    ArgReader args = DOORTALK_ARGS(packet);
    // 20 is the size with no flag sets: id, date, 16 elements, count and mode. Each flag set adds
    // one, so a count of 2 belongs to a packet of 22 arguments. The mode comes after the flag sets
    // and can be read only once they are consumed.
    args.requireAtLeast(20);
    const std::string id = args.readText();
    double date = 0;
    double matrix[16];
    readPoseMatrix(args, date, matrix);
    const unsigned short n = args.readCount(20, 1, "pLArgs->size() == 20 + nSize");
    std::vector<unsigned long> flags;
    flags.reserve(n);
    for (unsigned short i = 0; i < n; ++i) flags.push_back(flagSetOf(args.readText()));
    const auto mode = args.readEnum<OAData::ProbeMode>();
    requireHandler(bool(_pCallback), packet.getMsgId());
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "Received Detector Rf Pose " << id << " " << static_cast<int>(mode));
    _pCallback->onPose(id, date, matrix, std::move(flags), mode);
}

}  // namespace oisa
