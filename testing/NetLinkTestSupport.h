#pragma once

// A real TCP server door on 127.0.0.1 for tests, with the connection events
// it raises recorded, and plain clients that it has accepted. Tests that
// include this link NetLink and Win.

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "comm/netlink/OwadServer.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/CommClient.h"
#include "comm/oadi/StPacket.h"
#include "platform/win/Window.h"
#include "testing/OadiTestSupport.h"
#include "testing/SocketTestSupport.h"

namespace testsupport {

// An OwadServer that records the ids of the connections it opened and
// closed; `remote` makes every peer count as off this machine.
class WatchedServer : public ows::OwadServer {
public:
    bool isLoopback(unsigned int sockId) const override
    {
        return !remote && OwadServer::isLoopback(sockId);
    }
    bool remote = false;

    std::vector<unsigned int> connected() const
    {
        std::lock_guard<std::mutex> lock(_m);
        return _connected;
    }
    std::vector<unsigned int> disconnected() const
    {
        std::lock_guard<std::mutex> lock(_m);
        return _disconnected;
    }

protected:
    void onConnected(unsigned int sockId) override
    {
        OwadServer::onConnected(sockId);
        std::lock_guard<std::mutex> lock(_m);
        _connected.push_back(sockId);
    }
    void onDisconnected(unsigned int sockId) override
    {
        OwadServer::onDisconnected(sockId);
        std::lock_guard<std::mutex> lock(_m);
        _disconnected.push_back(sockId);
    }

private:
    mutable std::mutex _m;
    std::vector<unsigned int> _connected;
    std::vector<unsigned int> _disconnected;
};

// A server listening on an ephemeral port of 127.0.0.1, served by the
// creating thread, with one recording coder for `ids`.
struct LoopbackServer {
    explicit LoopbackServer(std::initializer_list<int> ids)
        : coder(boost::make_shared<RecordingCoder>(ids))
    {
        server->setListenAddress("127.0.0.1");
        server->addCoder(coder, server, -1);
        server->start(0);
        port = server->getLocalPort();
    }
    ~LoopbackServer()
    {
        server->stop();
        server->removeAllCoders();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // A plain client, once the server has accepted it (its id in `id`).
    RawSocket connect(unsigned int* id = nullptr, int receiveBuffer = 0)
    {
        const std::size_t before = server->connected().size();
        RawSocket client = RawSocket::connectTo(port, receiveBuffer);
        if (win::pumpMessagesUntil([&] { return server->connected().size() > before; }) && id)
            *id = server->connected().back();
        return client;
    }
    // Pumps the server's window until the coder has `n` packets.
    bool awaitPackets(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return coder->count() >= n; });
    }
    bool awaitDisconnections(std::size_t n)
    {
        return win::pumpMessagesUntil([&] { return server->disconnected().size() >= n; });
    }

    boost::shared_ptr<WatchedServer> server = boost::make_shared<WatchedServer>();
    boost::shared_ptr<RecordingCoder> coder;
    unsigned short port = 0;
};

// The connection events a client door raised, with the threads they came on.
class RecordingReceiver : public oadi::CommClientCB {
public:
    struct Event {
        char kind;  // 'c' onConnection, 'a' onConnectionAborted, 'n' onNotInitialized
        bool connected;
        oadi::CommDoor::ErrorCodes code;
        std::thread::id thread;
        bool operator==(const Event& o) const
        {
            return kind == o.kind && connected == o.connected && code == o.code;
        }
    };
    void onNotInitialized() override { add({'n', false, oadi::CommDoor::NoError, {}}); }
    void onConnection(bool connected, oadi::CommDoor::ErrorCodes code) override
    {
        add({'c', connected, code, {}});
    }
    void onConnectionAborted(oadi::CommDoor::ErrorCodes code) override
    {
        add({'a', false, code, {}});
    }
    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> lock(_m);
        return _events;
    }
    std::size_t count() const { return events().size(); }

private:
    void add(Event e)
    {
        e.thread = std::this_thread::get_id();
        std::lock_guard<std::mutex> lock(_m);
        _events.push_back(e);
    }
    mutable std::mutex _m;
    std::vector<Event> _events;
};

inline std::ostream& operator<<(std::ostream& os, const RecordingReceiver::Event& e)
{
    return os << e.kind << " " << e.connected << " " << e.code;
}

// What `client` receives of `n` bytes while this thread serves the server
// (each wait has the pump's deadline).
inline std::string receivePumping(const RawSocket& client, std::size_t n)
{
    std::string got;
    win::pumpMessagesUntil([&] {
        got += client.receive(n - got.size(), std::chrono::milliseconds(10));
        return got.size() >= n;
    });
    return got;
}

// Whatever `client` receives within `limit` while this thread serves the
// server: empty when nothing came. Each look at the socket waits at most
// 2 ms (a limit below 1 ms would not look at all).
inline std::string receiveSomePumping(const RawSocket& client, std::chrono::milliseconds limit)
{
    std::string got;
    win::pumpMessagesUntil(
        [&] {
            got += client.receive(1 << 16, std::chrono::milliseconds(2));
            return !got.empty();
        },
        limit);
    return got;
}

// The wire bytes of a packet.
inline std::string wireOf(const oadi::StPacket& packet)
{
    std::string text;
    ows::packetToStream(packet, text);
    return text;
}

}  // namespace testsupport
