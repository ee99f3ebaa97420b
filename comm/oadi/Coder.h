#pragma once

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <set>

namespace oadi {

class CommDoor;
class StPacket;
struct NumberArgs;

// The base of every service coder: the ids it decodes, the door it sends
// through and the connection its replies go to by default.
//
// The id set is filled in the constructor and only read afterwards, so the
// dispatcher may read it on the delivering thread. The door and the
// reservation are set by the thread that owns the connection.
class Coder {
public:
    // No reservation: replies go to every connection.
    static constexpr unsigned int kNoDestination = 0xffff;

    Coder();
    Coder(const Coder& other);
    Coder& operator=(const Coder& other);
    virtual ~Coder();

    // Decodes one packet from connection `sockId` (0 on the user side).
    virtual void receivePacket(const StPacket& packet, unsigned int sockId) = 0;

    void handle(int msgId);
    bool handled(int msgId) const;

    // Called by the door's addCoder and removeCoder.
    void addComm(boost::shared_ptr<CommDoor> door);
    void delComm();

    void reserveDestSockId(unsigned int sockId);
    void releaseDestSocket();
    unsigned int reservedSockId() const;

    // The connection whose request this coder is decoding, set by the door
    // while the decoder (and the handler it calls) runs; kNoDestination
    // otherwise.
    unsigned int requesterSockId() const { return _nRequesterSockId; }
    void setRequesterSockId(unsigned int sockId) { _nRequesterSockId = sockId; }

    // Sends through the door; kNoDestination reaches it as -1 (every
    // connection). Error "_pCommDoor.get() != NULL" when detached.
    void sendPacket(const StPacket& packet, unsigned int destSockId);
    // The same for the packet of `count` fixed-decimal values and then
    // `intCount` integers (the door's sendNumberArgs).
    void sendNumbers(int msgId, const double* values, std::size_t count, int decimals,
                     const int* ints, std::size_t intCount, unsigned int destSockId);
    // The same for the packet of `args` (the door's sendNumberArgs).
    void sendNumberArgs(int msgId, const NumberArgs& args, unsigned int destSockId);
    // Sends and waits at most timeoutMs for message ackMsgId; whether it came.
    bool sendPacketAndWait(const StPacket& packet, int ackMsgId, int timeoutMs,
                           unsigned int destSockId);

protected:
    std::set<int> _handledIds;
    boost::shared_ptr<CommDoor> _pCommDoor;
    unsigned int _nReservedSockId;
    unsigned int _nRequesterSockId = kNoDestination;
};

}  // namespace oadi
