#pragma once

#include <cstddef>
#include <deque>
#include <list>
#include <string>

#include "comm/netlink/LogLimit.h"
#include "comm/netlink/StreamConverter.h"

namespace oadi {
class StPacket;
}

namespace ows {

// The receive buffer of one connection and the cutting of its bytes into
// packets. Every received byte is kept (a NUL is an ordinary byte), and a
// packet is cut the same way however the bytes were split. A packet longer
// than kMaxPendingBytes, markers included, is discarded ("discarding
// unfinished packet of N bytes", error level) and reading goes on at the next
// "<" after it. Lines go to "NetLink". One thread at a time.
class PacketReader {
public:
    static constexpr std::size_t kMaxPendingBytes = kMaxWirePacketBytes;

    // The levels (log4cplus values) of the side that reads: "        converting
    // string " before each packet is cut, and "        pushing message " for
    // a packet that did not follow an unfinished read (OFF_LOG_LEVEL, 60000,
    // for none: a level is written only when the logger enables it). The
    // warning pair "        EndOfPacketNotFound " and the "pushing" line
    // after that unfinished read is written on both sides at most once a
    // second (a packet whose pair is left out gets its ordinary line); the
    // next one written says how many were left out. The lines
    // quote the first 1024 bytes of the buffer and then its size.
    struct LogLevels {
        int converting;
        int pushing;
    };

    explicit PacketReader(LogLevels levels);

    // Appends the bytes and moves every packet completed by them to `out`, in
    // order.
    void append(const char* bytes, std::size_t size, std::deque<oadi::StPacket>& out);
    // The same, but packets move only while `out` holds fewer than `limit`:
    // the bytes after the last one moved are kept and cut by a later call,
    // which may bring no bytes.
    void append(const char* bytes, std::size_t size, std::deque<oadi::StPacket>& out,
                std::size_t limit);

    // Takes the argument nodes of packets already delivered: the next
    // packets' arguments reuse them (their texts assigned anew) instead of
    // allocating nodes of their own. At most kSpareArguments are kept, and
    // only those whose text holds at most kSpareTextBytes.
    void recycle(std::list<std::string>& spent);
    static constexpr std::size_t kSpareArguments = 4096;
    static constexpr std::size_t kSpareTextBytes = 64;

    // Bytes kept of an unfinished packet.
    const std::string& pending() const { return _buffer; }
    // The last read stopped at an unfinished packet.
    bool endPending() const { return _bEndPending; }
    // The last append stopped at its limit with bytes left to cut.
    bool heldBack() const { return _bHeldBack; }
    void clear();

private:
    LogLevels _levels;
    std::string _buffer;
    std::list<std::string> _spare;  // argument nodes to reuse
    // Where the search for the end of the packet at the front goes on: the
    // bytes before it decide nothing.
    std::size_t _scanFrom = 1;
    bool _bEndPending = false;
    bool _bHeldBack = false;
    LogLimit _endWarnings;
    bool _endWarned = false;  // the pending end's warning was written
};

}  // namespace ows
