#pragma once

// Doors and recorders for the service coders' tests. Tests that include this
// link DoorTalk and NetLink.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/CommDoor.h"
#include "comm/oadi/CommServer.h"
#include "comm/oadi/StPacket.h"

namespace testsupport {

// One end of a pair of doors joined without a socket: every packet sent is
// written in its wire form (kept in `wire`, with its destination and the send
// batch it came in), read back from those bytes and delivered to the other
// end as from connection `peerSockId`.
class LoopbackDoor : public oadi::CommDoor {
public:
    void sendPacket(const oadi::StPacket& packet, int sockId) override
    {
        std::string bytes;
        ows::packetToStream(packet, bytes);
        wire.push_back(bytes);
        destinations.push_back(sockId);
        batches.push_back(batchDepth > 0 ? batchSerial : 0);
        oadi::StPacket back;
        std::string residue;
        if (ows::streamToPacket(bytes, back, residue) == ows::PacketRead && peer)
            peer->receivePacket(back, static_cast<int>(peerSockId));
    }
    bool sendPacketAndWait(const oadi::StPacket& packet, int sockId, int, int) override
    {
        sendPacket(packet, sockId);
        return true;
    }
    void beginSendBatch() override
    {
        if (batchDepth++ == 0) ++batchSerial;
    }
    void endSendBatch() override { --batchDepth; }
    void clear()
    {
        wire.clear();
        destinations.clear();
        batches.clear();
    }

    oadi::CommDoor* peer = nullptr;
    unsigned int peerSockId = 0;
    std::vector<std::string> wire;
    std::vector<int> destinations;
    // Per packet: the number of the outermost batch it was sent in, 0 for none.
    std::vector<int> batches;
    int batchDepth = 0;
    int batchSerial = 0;
};

// A server door without sockets: every packet sent is kept in its wire form
// with its destination; every connection counts as identified.
class RecordingServerDoor : public oadi::CommServer {
public:
    void sendPacket(const oadi::StPacket& packet, int sockId) override
    {
        std::string bytes;
        ows::packetToStream(packet, bytes);
        wire.push_back(bytes);
        destinations.push_back(sockId);
    }
    bool sendPacketAndWait(const oadi::StPacket& packet, int sockId, int, int) override
    {
        sendPacket(packet, sockId);
        return true;
    }
    void start(unsigned short) override {}
    void stop() override {}
    void markIdentified(unsigned int, const std::string&, const std::string&) override {}
    bool isIdentified(unsigned int) const override { return true; }
    bool identification(unsigned int, std::string&, std::string&) const override { return false; }
    void clear()
    {
        wire.clear();
        destinations.clear();
    }

    std::vector<std::string> wire;
    std::vector<int> destinations;
};

// A server end and a user end; the server sees the user as connection 1.
struct LoopbackDoors {
    LoopbackDoors()
    {
        user->peer = server.get();
        user->peerSockId = 1;
        server->peer = user.get();
        server->peerSockId = 0;
    }
    ~LoopbackDoors()
    {
        user->removeAllCoders();
        server->removeAllCoders();
    }
    LoopbackDoors(const LoopbackDoors&) = delete;
    LoopbackDoors& operator=(const LoopbackDoors&) = delete;

    boost::shared_ptr<LoopbackDoor> server = boost::make_shared<LoopbackDoor>();
    boost::shared_ptr<LoopbackDoor> user = boost::make_shared<LoopbackDoor>();
};

// Handler calls as texts, "onX a b c": texts in brackets, booleans as
// words, numbers as streamed.
class CallLog {
public:
    template <typename... Args>
    void add(const char* name, const Args&... args)
    {
        std::ostringstream os;
        os << std::boolalpha << name;
        (put(os, args), ...);
        calls.push_back(os.str());
    }
    std::vector<std::string> calls;

private:
    static void put(std::ostringstream& os, const std::string& text) { os << " [" << text << "]"; }
    static void put(std::ostringstream& os, const char* text) { os << " [" << text << "]"; }
    static void put(std::ostringstream& os, const std::vector<double>& values)
    {
        os << " {";
        for (std::size_t i = 0; i < values.size(); ++i) os << (i ? " " : "") << values[i];
        os << "}";
    }
    template <typename T>
    static void put(std::ostringstream& os, const T& value)
    {
        if constexpr (std::is_enum<T>::value)
            os << " " << static_cast<long long>(value);
        else if constexpr (std::is_same<T, unsigned short>::value)
            os << " " << static_cast<unsigned>(value);
        else
            os << " " << value;
    }
};

}  // namespace testsupport
