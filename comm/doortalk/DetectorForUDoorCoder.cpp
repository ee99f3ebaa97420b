/*
 * Turns measurement events into packets for the reserved destination, tracing each one after it is
 * sent. Points and bare messages go through shared helpers, one pose form builds its packet
 * argument by argument, and the other hands its numbers to the door in one call. Between pairBegin
 * and pairEnd, _pairDoor remembers which door has an open batch. Incoming packets are refused
 * whatever their id.
 */
#include "comm/doortalk/DetectorForUDoorCoder.h"

#include <log4cplus/loggingmacros.h>

#include <cstdint>

#include "comm/doortalk/ArgReader.h"
#include "comm/doortalk/DetectorMsg.h"
#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/doortalk/MeasuredPoint.h"
#include "comm/doortalk/MsgTable.h"
#include "comm/oadi/CommDoor.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

DetectorToUCB::~DetectorToUCB() = default;

UtoDetectorCB::~UtoDetectorCB() = default;

namespace {

void addPoseMatrix(oadi::StPacket& packet, double date, const double* matrix)
{
    // The 6 for the date and the 10 for the matrix appear again in the runs of the other onPose,
    // so a change here belongs there too.
    packet.addArg(date, 6);
    for (int i = 0; i < 16; ++i) packet.addArg(matrix[i], 10);
}

}  // namespace

void DetectorForUDoorCoder::onMeasure(double* point, double* direction, OAData::ProbeMode mode)
{
    sendMeasuredPoint(*this, point, direction, mode, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Detector onMeasure " << point[0] << " " << point[1]
                                                                 << " " << point[2] << " shotMode "
                                                                 << static_cast<int>(mode));
}

void DetectorForUDoorCoder::onPose(std::string id, double date, double* matrix,
                                   std::vector<unsigned long> flags, OAData::ProbeMode mode)
{
    oadi::StPacket packet(msgId(DetectorMsg::RfPose));
    packet.addArg(id);
    addPoseMatrix(packet, date, matrix);
    // The count goes ahead of the flags because their number varies: with 3 flags the packet holds
    // 23 arguments, 20 fixed ones and the flags.
    addCount(packet, flags.size());
    for (unsigned long f : flags)
        packet.addArg(static_cast<unsigned long>(static_cast<std::uint32_t>(f)));
    packet.addArg(static_cast<int>(mode));
    sendPacket(packet, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger,
                    "Send Detector Rf onPose " << id << " " << static_cast<int>(mode));
}

void DetectorForUDoorCoder::onPose(bool flag, double date, double* matrix, OAData::ProbeMode mode)
{
    // As addPoseMatrix adds them, written by the door at once.
    const oadi::NumberArgs::Run runs[] = {{&date, 1, 6}, {matrix, 16, 10}};
    const int modeValue = static_cast<int>(mode);
    oadi::NumberArgs args;
    // args keeps pointers to date, matrix, runs and modeValue, so these must outlive the
    // sendNumberArgs call.
    args.flag = flag ? 1 : 0;
    args.runs = runs;
    args.runCount = 2;
    args.ints = &modeValue;
    args.intCount = 1;
    sendNumberArgs(msgId(DetectorMsg::Pose), args, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Detector onPose " << flag << " " << date << " "
                                                              << static_cast<int>(mode));
}

void DetectorForUDoorCoder::onAcknowledge()
{
    sendBare(*this, DetectorMsg::Acknowledge, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Detector ProDetectAcknowledge ");
}

void DetectorForUDoorCoder::onMeasureFailed()
{
    sendBare(*this, DetectorMsg::MeasureFailed, reservedSockId());
    LOG4CPLUS_TRACE(g_doorTalkLogger, "Send Detector onMeasureFailed ");
}

void DetectorForUDoorCoder::pairBegin()
{
    // A second begin before the end keeps the batch already open. Without a door nothing is
    // opened, and pairEnd then does nothing.
    if (_pairDoor) return;
    _pairDoor = _pCommDoor;
    if (_pairDoor) _pairDoor->beginSendBatch();
}

void DetectorForUDoorCoder::pairEnd()
{
    // The batch is ended on the door that began it, even if _pCommDoor has changed since. The
    // member is emptied first, so a throw from endSendBatch still leaves the next pairBegin able
    // to open a batch.
    const boost::shared_ptr<oadi::CommDoor> door = std::move(_pairDoor);
    _pairDoor.reset();
    if (door) door->endSendBatch();
}

void DetectorForUDoorCoder::receivePacket(const oadi::StPacket& packet, unsigned int)
{
    badMessageId("DetectorForUDoorCoder", packet.getMsgId(), __FILE__, __LINE__);
}

}  // namespace oisa
