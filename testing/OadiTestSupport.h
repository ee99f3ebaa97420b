#pragma once

// Coders and doors of the message transport for tests. Tests that include
// this link Oadi.

#include <functional>
#include <initializer_list>
#include <list>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "comm/oadi/Coder.h"
#include "comm/oadi/CommDoor.h"
#include "comm/oadi/StPacket.h"

namespace testsupport {

// A packet as a test compares it: id and arguments.
struct PacketValue {
    int id = 0;
    std::vector<std::string> args;
    bool operator==(const PacketValue& o) const { return id == o.id && args == o.args; }
};

inline PacketValue valueOf(const oadi::StPacket& p)
{
    return {p.getMsgId(), {p.getListArgs()->begin(), p.getListArgs()->end()}};
}

inline oadi::StPacket makePacket(int id, std::initializer_list<std::string> args = {})
{
    oadi::StPacket p(id);
    for (const auto& a : args) p.addArg(a);
    return p;
}

inline std::ostream& operator<<(std::ostream& os, const PacketValue& p)
{
    os << "<" << p.id;
    for (const auto& a : p.args) os << ",[" << a << "]";
    return os << ">";
}

// A coder that decodes the ids it is given by recording each packet with its
// connection and the thread it came on, then calls the optional handler
// (which may throw). Thread-safe to read.
class RecordingCoder : public oadi::Coder {
public:
    struct Received {
        PacketValue packet;
        unsigned int sockId;
        std::thread::id thread;
    };
    using Handler = std::function<void(const oadi::StPacket&, unsigned int)>;

    explicit RecordingCoder(std::initializer_list<int> ids, Handler handler = {})
        : _handler(std::move(handler))
    {
        for (int id : ids) handle(id);
    }
    void setHandler(Handler handler)
    {
        std::lock_guard<std::mutex> lock(_m);
        _handler = std::move(handler);
    }

    void receivePacket(const oadi::StPacket& packet, unsigned int sockId) override
    {
        Handler handler;
        {
            std::lock_guard<std::mutex> lock(_m);
            _received.push_back({valueOf(packet), sockId, std::this_thread::get_id()});
            handler = _handler;
        }
        if (handler) handler(packet, sockId);
    }

    std::vector<Received> received() const
    {
        std::lock_guard<std::mutex> lock(_m);
        return _received;
    }
    std::vector<PacketValue> packets() const
    {
        std::vector<PacketValue> out;
        for (const auto& r : received()) out.push_back(r.packet);
        return out;
    }
    std::size_t count() const
    {
        std::lock_guard<std::mutex> lock(_m);
        return _received.size();
    }
    // Forgets what was received (a start-up's own requests, say).
    void clear()
    {
        std::lock_guard<std::mutex> lock(_m);
        _received.clear();
    }

private:
    mutable std::mutex _m;
    Handler _handler;
    std::vector<Received> _received;
};

// A door that records what its coders send.
class RecordingDoor : public oadi::CommDoor {
public:
    struct Sent {
        PacketValue packet;
        int sockId;
    };
    void sendPacket(const oadi::StPacket& packet, int sockId) override
    {
        sent.push_back({valueOf(packet), sockId});
    }
    bool sendPacketAndWait(const oadi::StPacket& packet, int sockId, int ackMsgId,
                           int timeoutMs) override
    {
        sent.push_back({valueOf(packet), sockId});
        lastAck = ackMsgId;
        lastTimeout = timeoutMs;
        return acknowledge;
    }
    std::vector<Sent> sent;
    int lastAck = 0;
    int lastTimeout = 0;
    bool acknowledge = true;
};

}  // namespace testsupport
