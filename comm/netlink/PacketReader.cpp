#include "comm/netlink/PacketReader.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <sstream>

#include "comm/netlink/NetLinkError.h"
#include "comm/netlink/StreamConverter.h"
#include "comm/oadi/StPacket.h"

namespace ows {

namespace {

// Lines quote at most this much of the buffer, so that a long packet
// arriving in many reads does not fill the log with copies of itself.
constexpr std::size_t kLoggedBytes = 1024;

// OFF names no level: a logger at OFF would still pass it.
bool enabled(int level)
{
    return level < log4cplus::OFF_LOG_LEVEL && g_netLinkLogger.isEnabledFor(level);
}

// The line is built only when the level is on.
void logAt(int level, const char* head, const char* text, std::size_t size,
           std::uint64_t leftOut = 0)
{
    if (!enabled(level)) return;
    std::string line(head);
    line.append(text, std::min(size, kLoggedBytes));
    if (size > kLoggedBytes) line += "... (" + std::to_string(size) + " bytes)";
    if (leftOut) line += " (" + std::to_string(leftOut) + " like it left out)";
    g_netLinkLogger.forcedLog(level, line);
}

}  // namespace

PacketReader::PacketReader(LogLevels levels) : _levels(levels) {}

void PacketReader::clear()
{
    _buffer.clear();
    _scanFrom = 1;
    _bEndPending = false;
    _bHeldBack = false;
    _endWarned = false;
}

namespace {

// Where the reader puts the packets it reads: take() reads the packet at the
// front of data[0..left) whose decision is known (or `left` when the bytes do
// not begin with "<"), sets `consumed` and answers whether a packet was read
// and its id.
struct PacketQueueSink {
    std::deque<oadi::StPacket>& out;
    std::size_t size() const { return out.size(); }
    bool take(const char* data, std::size_t left, std::size_t decision, std::size_t& consumed,
              int& id)
    {
        // Cut in place at the back of the queue; taken off again unless read.
        out.emplace_back();
        oadi::StPacket& packet = out.back();
        const StreamConverterError result =
            decision < left ? detail::cutDecidedPacket(data, left, decision, packet, consumed)
                            : detail::cutPacket(data, left, packet, consumed);
        if (result != PacketRead) {
            out.pop_back();
            return false;
        }
        id = packet.getMsgId();
        return true;
    }
};

struct DecidedSink {
    DecidedPackets& out;
    std::size_t size() const { return out.size(); }
    bool take(const char* data, std::size_t left, std::size_t decision, std::size_t& consumed,
              int& id)
    {
        if (decision == left) {
            // No "<" at the front: the bytes up to the next one are skipped.
            const void* begin = std::memchr(data, '<', left);
            consumed = begin ? static_cast<const char*>(begin) - data : left;
            return false;
        }
        if (detail::readDecidedPacket(data, decision, consumed, id) != PacketRead) return false;
        out.push(data, decision, id);
        return true;
    }
};

}  // namespace

void DecidedPackets::push(const char* data, std::size_t decision, int id)
{
    _spans.push_back({_bytes.size(), decision, id});
    _bytes.append(data, decision + 1);
}

void DecidedPackets::cut(oadi::StPacket& packet, std::list<std::string>& spare)
{
    // The packet's nodes serve again, in place, unless they hold much room.
    std::list<std::string>& args = *packet.getListArgs();
    for (auto it = args.begin(); it != args.end();)
        it = it->capacity() <= kSpareTextBytes ? std::next(it) : args.erase(it);
    const Span& span = _spans[_front++];
    // Read when it was pushed: only its arguments are left to cut.
    detail::cutReadPacket(_bytes.data() + span.begin, span.decision, span.id, packet, &spare);
    while (spare.size() > kSpareArguments) spare.pop_back();
    if (_front == _spans.size()) clear();
}

void DecidedPackets::drop()
{
    if (++_front == _spans.size()) clear();
}

void DecidedPackets::takeFrom(DecidedPackets& from)
{
    if (empty()) {
        clear();
        _bytes.swap(from._bytes);
        _spans.swap(from._spans);
        _front = from._front;
    } else {
        const std::size_t base = _bytes.size();
        for (std::size_t i = from._front; i < from._spans.size(); ++i) {
            Span span = from._spans[i];
            span.begin += base;
            _spans.push_back(span);
        }
        _bytes.append(from._bytes);
    }
    from.clear();
}

void DecidedPackets::clear()
{
    // The room of a burst of long packets is not kept.
    if (_bytes.capacity() > kKeptBytes) std::string().swap(_bytes);
    _bytes.clear();
    _spans.clear();
    _front = 0;
}

void PacketReader::append(const char* bytes, std::size_t size, std::deque<oadi::StPacket>& out)
{
    append(bytes, size, out, std::numeric_limits<std::size_t>::max());
}

void PacketReader::append(const char* bytes, std::size_t size, std::deque<oadi::StPacket>& out,
                          std::size_t limit)
{
    PacketQueueSink sink{out};
    appendTo(bytes, size, sink, limit);
}

void PacketReader::append(const char* bytes, std::size_t size, DecidedPackets& out,
                          std::size_t limit)
{
    DecidedSink sink{out};
    appendTo(bytes, size, sink, limit);
}

template <class Sink>
void PacketReader::appendTo(const char* bytes, std::size_t size, Sink& sink, std::size_t limit)
{
    // With nothing pending the packets are read from the caller's bytes;
    // only what is left of them is kept.
    const bool direct = _buffer.empty() && size > 0;
    if (size && !direct) _buffer.append(bytes, size);
    const char* const base = direct ? bytes : _buffer.data();
    const std::size_t total = direct ? size : _buffer.size();
    _bHeldBack = false;
    // The levels are looked at once a call, not once a packet.
    const bool logConverting = enabled(_levels.converting);
    const bool logPushing = enabled(_levels.pushing);
    std::size_t front = 0;  // bytes already read
    while (front < total) {
        if (sink.size() >= limit) {
            _bHeldBack = true;
            break;
        }
        const char* data = base + front;
        const std::size_t left = total - front;
        if (logConverting) logAt(_levels.converting, "        converting string ", data, left);
        std::size_t decision = left;
        if (data[0] == '<') {
            decision = detail::findPacketDecision(data, std::max<std::size_t>(_scanFrom, 1), left);
            if (decision >= kMaxPendingBytes) {
                // Too long, finished or not: dropped up to the next "<".
                std::size_t next = decision;
                if (next < left && data[next] != '<') {
                    const void* begin = std::memchr(data + next, '<', left - next);
                    next = begin ? static_cast<const char*>(begin) - data : left;
                }
                LOG4CPLUS_ERROR(g_netLinkLogger,
                                "discarding unfinished packet of " << next << " bytes");
                front += next;
                _scanFrom = 1;
                continue;
            }
            if (decision == left) {
                std::uint64_t leftOut = 0;
                const bool warn = _endWarnings.pass(leftOut);
                _endWarned = _endWarned || warn;
                if (warn)
                    logAt(log4cplus::WARN_LOG_LEVEL, "        EndOfPacketNotFound ", data, left,
                          leftOut);
                _bEndPending = true;
                // A ">" in the last two bytes may still begin an end marker.
                _scanFrom = left > 2 ? left - 2 : 1;
                break;
            }
        }
        std::size_t consumed = 0;
        int id = 0;
        const bool read = sink.take(data, left, decision, consumed, id);
        front += consumed;
        _scanFrom = 1;
        if (!read) continue;
        const bool warned = _bEndPending && _endWarned;
        _bEndPending = false;
        _endWarned = false;
        if (warned) {
            LOG4CPLUS_WARN(g_netLinkLogger, "        pushing message " << id);
        } else if (logPushing) {
            std::ostringstream line;
            line << "        pushing message " << id;
            g_netLinkLogger.forcedLog(_levels.pushing, line.str());
        }
    }
    if (direct)
        _buffer.assign(bytes + front, size - front);
    else
        _buffer.erase(0, front);
}

}  // namespace ows
