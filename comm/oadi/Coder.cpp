/*
 * Holds what the service coders share and passes their outgoing messages to the attached door.
 * Each send method needs addComm to have run first and raises an Error without a door. The
 * reservation is only stored: sends go to the destination they are given, so a caller that wants
 * the reserved one passes reservedSockId itself.
 */
#include "comm/oadi/Coder.h"

#include <log4cplus/loggingmacros.h>

#include "comm/oadi/CommDoor.h"
#include "comm/oadi/OadiLogger.h"
#include "comm/oadi/StPacket.h"

namespace oadi {

Coder::Coder() : _nReservedSockId(kNoDestination) {}

// The copy shares the same door but is not entered in its dispatcher, so it gets no packets until
// it is added itself.
Coder::Coder(const Coder& other) = default;

Coder& Coder::operator=(const Coder& other) = default;

Coder::~Coder() = default;

void Coder::handle(int msgId)
{
    _handledIds.insert(msgId);
}

bool Coder::handled(int msgId) const
{
    return _handledIds.count(msgId) != 0;
}

void Coder::addComm(boost::shared_ptr<CommDoor> door)
{
    _pCommDoor = std::move(door);
}

void Coder::delComm()
{
    _pCommDoor.reset();
}

void Coder::reserveDestSockId(unsigned int sockId)
{
    _nReservedSockId = sockId;
}

void Coder::releaseDestSocket()
{
    _nReservedSockId = kNoDestination;
}

unsigned int Coder::reservedSockId() const
{
    return _nReservedSockId;
}

void Coder::sendPacket(const StPacket& packet, unsigned int destSockId)
{
    LOG4CPLUS_TRACE(g_oadiLogger, "Coder send message...");
    if (!_pCommDoor) OADI_THROW("_pCommDoor.get() != NULL");
    // For example 0xffff becomes -1, while 0 and 2 pass unchanged.
    const int dest = destSockId == kNoDestination ? -1 : static_cast<int>(destSockId);
    _pCommDoor->sendPacket(packet, dest);
    LOG4CPLUS_TRACE(g_oadiLogger, "...Coder message sent");
}

void Coder::sendNumbers(int msgId, const double* values, std::size_t count, int decimals,
                        const int* ints, std::size_t intCount, unsigned int destSockId)
{
    // NumberArgs points to this local run and to the caller's arrays, so they must stay valid
    // until the door's call returns.
    const NumberArgs::Run run{values, count, decimals};
    sendNumberArgs(msgId, NumberArgs::of(run, ints, intCount), destSockId);
}

void Coder::sendNumberArgs(int msgId, const NumberArgs& args, unsigned int destSockId)
{
    LOG4CPLUS_TRACE(g_oadiLogger, "Coder send message...");
    if (!_pCommDoor) OADI_THROW("_pCommDoor.get() != NULL");
    const int dest = destSockId == kNoDestination ? -1 : static_cast<int>(destSockId);
    _pCommDoor->sendNumberArgs(msgId, args, dest);
    LOG4CPLUS_TRACE(g_oadiLogger, "...Coder message sent");
}

bool Coder::sendPacketAndWait(const StPacket& packet, int ackMsgId, int timeoutMs,
                              unsigned int destSockId)
{
    LOG4CPLUS_TRACE(g_oadiLogger, "Coder sendPacketAndWait message... " << packet.getMsgId());
    if (!_pCommDoor) OADI_THROW("_pCommDoor.get() != NULL");
    // The door takes the destination before the acknowledgement id and the timeout; swapped
    // integers would still compile.
    const bool acknowledged =
        _pCommDoor->sendPacketAndWait(packet, static_cast<int>(destSockId), ackMsgId, timeoutMs);
    LOG4CPLUS_TRACE(g_oadiLogger, "...Coder ackoledged " << (acknowledged ? "1" : "0"));
    return acknowledged;
}

}  // namespace oadi
