#pragma once

// The wire form of the service protocol written here from its framing, for
// tests that speak to a server over a raw socket with no code of the
// transport: "<" id ("," arg)* ">\r\n". Every wait has a real-time limit.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/SocketTestSupport.h"

namespace testsupport {

inline std::string frame(int id, const std::vector<std::string>& args = {})
{
    std::string s = "<" + std::to_string(id);
    for (const auto& a : args) s += "," + a;
    return s + ">\r\n";
}

struct Packet {
    int id = 0;
    std::vector<std::string> args;
};

// Takes the first whole packet out of `buffer`, if there is one.
inline bool cutPacket(std::string& buffer, Packet& p)
{
    const auto begin = buffer.find('<');
    if (begin == std::string::npos) return false;
    const auto end = buffer.find(">\r\n", begin);
    if (end == std::string::npos) return false;
    std::string body = buffer.substr(begin + 1, end - begin - 1);
    buffer.erase(0, end + 3);
    std::vector<std::string> parts;
    std::string::size_type at = 0;
    for (;;) {
        const auto comma = body.find(',', at);
        parts.push_back(body.substr(at, comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    p.id = std::atoi(parts[0].c_str());
    p.args.assign(parts.begin() + 1, parts.end());
    return true;
}

// Reads packets from a raw socket. By default it waits on the socket alone;
// a test whose own thread serves the server gives a receive that serves it
// while it waits.
class PacketReader {
public:
    using Limit = std::chrono::milliseconds;
    // What arrives within the limit (empty: nothing came).
    using Receive = std::function<std::string(Limit)>;

    explicit PacketReader(const RawSocket& socket)
        : _receive([&socket](Limit limit) { return socket.receive(1, limit); })
    {
    }
    explicit PacketReader(Receive receive) : _receive(std::move(receive)) {}

    // The next packet whose id is in `ids` (others are skipped, and handed to
    // `skipped` when given) within the limit; false when none came.
    bool next(const std::vector<int>& ids, Packet& out, Limit limit = Limit(20000),
              const std::function<void(const Packet&)>& skipped = {})
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            Packet p;
            while (take(p)) {
                if (std::find(ids.begin(), ids.end(), p.id) != ids.end()) {
                    out = p;
                    return true;
                }
                if (skipped) skipped(p);
            }
            const auto left = std::chrono::duration_cast<Limit>(deadline -
                                                                std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            const std::string more = _receive(left);
            if (more.empty()) return false;
            _buffer += more;
        }
    }
    // Anything at all within the limit.
    bool anythingWithin(Limit limit)
    {
        _buffer += _receive(limit);
        return !_buffer.empty();
    }

private:
    bool take(Packet& p) { return cutPacket(_buffer, p); }

    Receive _receive;
    std::string _buffer;
};

}  // namespace testsupport
