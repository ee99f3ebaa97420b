#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "comm/netlink/LogLimit.h"
#include "comm/netlink/StreamConverter.h"

namespace oadi {
class StPacket;
}

namespace ows {

// Packets found whole and sound but not yet cut into their arguments: their
// wire forms one after another and where each begins. A receiving thread
// fills it and the thread that delivers cuts each packet (cut), so that the
// packets' argument nodes stay on that thread and only the bytes pass
// between the two.
class DecidedPackets {
public:
    struct Span {
        std::size_t begin;     // in the bytes
        std::size_t decision;  // the last byte of its end marker, from begin
        int id;
    };
    std::size_t size() const { return _spans.size() - _front; }
    bool empty() const { return size() == 0; }
    // The id of the i-th packet from the front.
    int idAt(std::size_t i) const { return _spans[_front + i].id; }
    // Adds the packet whose wire form is data[0..decision].
    void push(const char* data, std::size_t decision, int id);
    // Cuts the front packet into `packet` and removes it: its arguments
    // replace the packet's, written over the packet's own nodes (those whose
    // text has room for more than kSpareTextBytes are freed first), then in
    // nodes taken from `spare`; nodes left over go to `spare`, which keeps
    // at most kSpareArguments.
    void cut(oadi::StPacket& packet, std::list<std::string>& spare);
    static constexpr std::size_t kSpareArguments = 4096;
    static constexpr std::size_t kSpareTextBytes = 64;
    // The room of the bytes kept once every packet is cut, at most.
    static constexpr std::size_t kKeptBytes = std::size_t(1) << 20;
    // Removes the front packet without cutting it.
    void drop();
    // Moves every packet of `from` to the back, in order; `from` is left empty
    // (with the room of this one's bytes when this one was empty).
    void takeFrom(DecidedPackets& from);
    void clear();

private:
    std::string _bytes;
    std::vector<Span> _spans;
    std::size_t _front = 0;  // spans before it are cut
};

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
    // The same, the packets left uncut (and their argument nodes not made)
    // for the thread that delivers them; the log lines are the same.
    void append(const char* bytes, std::size_t size, DecidedPackets& out, std::size_t limit);

    // Bytes kept of an unfinished packet.
    const std::string& pending() const { return _buffer; }
    // The last read stopped at an unfinished packet.
    bool endPending() const { return _bEndPending; }
    // The last append stopped at its limit with bytes left to cut.
    bool heldBack() const { return _bHeldBack; }
    void clear();

private:
    template <class Sink>
    void appendTo(const char* bytes, std::size_t size, Sink& sink, std::size_t limit);

    LogLevels _levels;
    std::string _buffer;
    // Where the search for the end of the packet at the front goes on: the
    // bytes before it decide nothing.
    std::size_t _scanFrom = 1;
    bool _bEndPending = false;
    bool _bHeldBack = false;
    LogLimit _endWarnings;
    bool _endWarned = false;  // the pending end's warning was written
};

}  // namespace ows
