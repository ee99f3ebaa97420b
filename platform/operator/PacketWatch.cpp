/*
 * Cuts byte streams into packets with a state machine for each connection, so a packet may be
 * split over several calls of feed. The id is read first, and endId then decides whether the rest
 * is kept or skipped up to its '>'. Kept text goes through parsePacket, which splits it at the
 * commas and undoes the escapes, and the result waits in one list until take empties it. One mutex
 * guards the streams and that list, as feed and take may run on different threads.
 */
#include "platform/operator/PacketWatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace oper {

namespace {

// A packet longer than this is not the server's: it is dropped.
constexpr std::size_t kLongestPacket = 1 << 16;

// An argument as it travels: "%XX" for the framing's own characters.
std::string unescapeArg(const std::string& arg)
{
    std::string out;
    for (std::size_t i = 0; i < arg.size(); ++i) {
        // A '%' with fewer than two characters after it stays as it is. "%2C" becomes a comma,
        // which is why parsePacket splits the fields before it calls this.
        if (arg[i] == '%' && i + 2 < arg.size()) {
            const std::string hex = arg.substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += arg[i];
    }
    return out;
}

}  // namespace

bool parsePacket(const std::string& text, WatchedPacket& packet)
{
    if (text.size() < 3 || text.front() != '<' || text.back() != '>') return false;
    const std::string body = text.substr(1, text.size() - 2);
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Empty fields are kept: "<5,,x>" gives the arguments "" and "x", while "<5>" gives none.
    for (;;) {
        const std::size_t comma = body.find(',', from);
        fields.push_back(body.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    char* end = nullptr;
    const long v = std::strtol(fields[0].c_str(), &end, 10);
    // The id must be a number to its end. The caller's packet is not touched before this point, so
    // a refusal leaves it as it was.
    if (fields[0].empty() || *end) return false;
    packet.id = static_cast<int>(v);
    packet.args.clear();
    for (std::size_t i = 1; i < fields.size(); ++i) packet.args.push_back(unescapeArg(fields[i]));
    return true;
}

PacketWatch::PacketWatch(std::vector<int> ids) : _ids(std::move(ids)) {}

// Called at the character that ends the id. After a '>' an unwanted packet is already over; going
// to Skipped then would swallow the next packet as well.
void PacketWatch::endId(Stream& stream, char c)
{
    const bool wanted = stream.digits && std::find(_ids.begin(), _ids.end(), stream.id) != _ids.end();
    if (!wanted) {
        stream.state = c == '>' ? State::Between : State::Skipped;
        return;
    }
    stream.text = "<" + std::to_string(stream.id);
    stream.state = State::Kept;
}

bool PacketWatch::feed(std::uintptr_t connection, const char* data, std::size_t size)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // A half-received packet goes with its stream, so a later connection under the same key starts
    // afresh. Packets already cut stay for take.
    if (!data) {
        _streams.erase(connection);
        return false;
    }
    const bool wasEmpty = _packets.empty();
    Stream& stream = _streams[connection];
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        switch (stream.state) {
        case State::Between:
            if (c == '<') {
                stream.state = State::Id;
                stream.id = 0;
                stream.digits = false;
            }
            break;
        case State::Id:
            // The bound keeps the id at 99999999 * 10 + 9 = 999999999 or less; a digit beyond that
            // abandons the packet.
            if (c >= '0' && c <= '9' && stream.id < 100000000) {
                stream.id = stream.id * 10 + (c - '0');
                stream.digits = true;
            } else if (c == ',' || c == '>') {
                endId(stream, c);
                if (stream.state == State::Kept) {
                    stream.text += c;
                    if (c == '>') {
                        WatchedPacket packet;
                        if (parsePacket(stream.text, packet)) _packets.push_back(std::move(packet));
                        stream.text.clear();
                        stream.state = State::Between;
                    }
                }
            } else {
                // A '<' here begins a new packet at once, so "<1<2>" is read as packet 2.
                stream.state = c == '<' ? State::Id : State::Between;
                stream.id = 0;
                stream.digits = false;
            }
            break;
        case State::Kept: {
            // The argument text up to the packet's end, at once.
            const char* end = static_cast<const char*>(std::memchr(data + i, '>', size - i));
            const std::size_t n = end ? static_cast<std::size_t>(end - (data + i)) + 1 : size - i;
            stream.text.append(data + i, n);
            // One less than was taken, because the loop's own ++i adds the last step.
            i += n - 1;
            if (stream.text.size() > kLongestPacket) {
                stream.text.clear();
                // If the overlong packet's '>' was in this data, the next packet may follow
                // directly; otherwise its remainder must be skipped first.
                stream.state = end ? State::Between : State::Skipped;
            } else if (end) {
                WatchedPacket packet;
                if (parsePacket(stream.text, packet)) _packets.push_back(std::move(packet));
                stream.text.clear();
                stream.state = State::Between;
            }
            break;
        }
        case State::Skipped: {
            const char* end = static_cast<const char*>(std::memchr(data + i, '>', size - i));
            if (!end) {
                i = size;
                break;
            }
            i = static_cast<std::size_t>(end - data);
            stream.state = State::Between;
            break;
        }
        }
    }
    return wasEmpty && !_packets.empty();
}

std::vector<WatchedPacket> PacketWatch::take()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<WatchedPacket> out;
    // Leaves the list empty, so the next kept packet makes feed return true again.
    out.swap(_packets);
    return out;
}

}  // namespace oper
