#pragma once

#include <boost/shared_ptr.hpp>
#include <cstddef>

#include "comm/oadi/Dispatcher.h"

namespace oadi {

class Coder;
class StPacket;
struct NumberArgs;

// One end of the message traffic: the coders of the services that talk
// through it, and the object through which they send. Whoever creates a door
// holds it by shared pointer; door and coders keep each other alive until the
// coders are removed, so the owner removes them before it lets the door go.
class CommDoor {
public:
    // The reason a client's connection event carries (an integer value).
    enum ErrorCodes {
        NoError = 0,
        TooManySockets = 1,
        AddressInUse = 2,
        AddressNotAvailable = 3,
        NetworkUnreachable = 4,
        ConnectionBroken = 5,
        ConnectionRefused = 6,
        HostUnreachable = 7,
        HostNotFound = 8,
        OtherError = 9,
    };

    CommDoor();
    virtual ~CommDoor();
    CommDoor(const CommDoor&) = delete;
    CommDoor& operator=(const CommDoor&) = delete;

    // Sends to connection sockId; -1 is every connection.
    virtual void sendPacket(const StPacket& packet, int sockId) = 0;
    virtual bool sendPacketAndWait(const StPacket& packet, int sockId, int ackMsgId,
                                   int timeoutMs) = 0;
    // Sends the packet of `args` (addNumberArgs), as sendPacket sends it.
    // Here the packet is built and given to sendPacket; a door that writes
    // wire forms may write this one at once.
    virtual void sendNumberArgs(int msgId, const NumberArgs& args, int sockId);
    // From beginSendBatch to its endSendBatch (they nest), a door may hold
    // what is sent and write each connection's bytes together at the end, in
    // the order they were sent. Here every send leaves at once.
    virtual void beginSendBatch() {}
    virtual void endSendBatch() {}

    // `self` is the shared pointer that owns this door. The integers are not
    // used (callers pass -1).
    void addCoder(boost::shared_ptr<Coder> coder, boost::shared_ptr<CommDoor> self, int);
    void removeCoder(boost::shared_ptr<Coder> coder, int);
    void removeAllCoders();

    // Hands a received packet to the first coder that handles its id; a
    // decoder's Error is logged and the packet dropped. Other exceptions pass.
    void receivePacket(const StPacket& packet, int sockId);

protected:
    Dispatcher _dispatcher;
};

}  // namespace oadi
