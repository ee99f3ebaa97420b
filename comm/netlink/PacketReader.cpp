#include "comm/netlink/PacketReader.h"

#include <log4cplus/logger.h>
#include <log4cplus/loggingmacros.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

void PacketReader::append(const char* bytes, std::size_t size, std::deque<oadi::StPacket>& out)
{
    append(bytes, size, out, std::numeric_limits<std::size_t>::max());
}

void PacketReader::append(const char* bytes, std::size_t size, std::deque<oadi::StPacket>& out,
                          std::size_t limit)
{
    if (size) _buffer.append(bytes, size);
    _bHeldBack = false;
    // The levels are looked at once a call, not once a packet.
    const bool logConverting = enabled(_levels.converting);
    const bool logPushing = enabled(_levels.pushing);
    std::size_t front = 0;  // bytes of _buffer already read
    while (front < _buffer.size()) {
        if (out.size() >= limit) {
            _bHeldBack = true;
            break;
        }
        const char* data = _buffer.data() + front;
        const std::size_t left = _buffer.size() - front;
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
        // Cut in place at the back of the queue; taken off again unless read.
        out.emplace_back();
        oadi::StPacket& packet = out.back();
        std::size_t consumed = 0;
        const StreamConverterError result =
            decision < left
                ? detail::cutDecidedPacket(data, left, decision, packet, consumed, &_spare)
                : detail::cutPacket(data, left, packet, consumed);
        front += consumed;
        _scanFrom = 1;
        if (result != PacketRead) {
            out.pop_back();
            continue;
        }
        const bool warned = _bEndPending && _endWarned;
        _bEndPending = false;
        _endWarned = false;
        if (warned) {
            LOG4CPLUS_WARN(g_netLinkLogger, "        pushing message " << packet.getMsgId());
        } else if (logPushing) {
            std::ostringstream line;
            line << "        pushing message " << packet.getMsgId();
            g_netLinkLogger.forcedLog(_levels.pushing, line.str());
        }
    }
    _buffer.erase(0, front);
}

void PacketReader::recycle(std::list<std::string>& spent)
{
    for (auto it = spent.begin(); it != spent.end() && _spare.size() < kSpareArguments;) {
        const auto node = it++;
        if (node->capacity() <= kSpareTextBytes) _spare.splice(_spare.end(), spent, node);
    }
    spent.clear();
}

}  // namespace ows
