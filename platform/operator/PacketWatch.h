#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace oper {

// One packet of the protocol's text framing: its id and its arguments, the
// framing's escapes undone.
struct WatchedPacket {
    int id = 0;
    std::vector<std::string> args;
};

// Cuts what a server sends on its connections ("<id,a,b>" CR LF, each
// connection a stream of its own) into the packets of the ids asked for;
// the others pass without being kept. Fed from the sending thread, read from
// another.
class PacketWatch {
public:
    explicit PacketWatch(std::vector<int> ids);

    // Bytes sent on a connection; null data: the connection closed. True when
    // they held the first packet since the last take: the reader is to be
    // told (later ones find it told).
    bool feed(std::uintptr_t connection, const char* data, std::size_t size);
    // The packets cut since the last call, in the order they were sent.
    std::vector<WatchedPacket> take();

private:
    enum class State { Between, Id, Kept, Skipped };
    struct Stream {
        State state = State::Between;
        long id = 0;
        bool digits = false;
        std::string text;  // of a kept packet, from its '<'
    };
    void endId(Stream& stream, char c);

    const std::vector<int> _ids;
    std::mutex _mutex;
    std::unordered_map<std::uintptr_t, Stream> _streams;
    std::vector<WatchedPacket> _packets;
};

// "<id,a,b>" into its id and arguments; false when it is not a packet.
bool parsePacket(const std::string& text, WatchedPacket& packet);

}  // namespace oper
