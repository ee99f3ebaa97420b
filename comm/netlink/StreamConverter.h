#pragma once

#include <cstddef>
#include <list>
#include <string>

namespace oadi {
class StPacket;
struct NumberArgs;
}

// The wire form of a packet: "<", the id in decimal, "," and each argument,
// ">\r\n". Inside an argument the bytes "%", ",", "<", ">", CR and LF travel
// as "%25", "%2C", "%3C", "%3E", "%0D" and "%0A", so any text round-trips and
// a "<" on the wire always begins a packet; other texts are sent unchanged.
namespace ows {

// What reading the front of a text gave (an integer value).
enum StreamConverterError {
    PacketRead = 0,           // residue: the text after its end marker
    NoPacketAtFront = 1,      // residue: the text from the first "<" on, or empty
    EndOfPacketNotFound = 2,  // residue: the whole text
    MalformedPacket = 3,      // bad id, or a "<" before the end: residue from that
                              // "<" on, or after the bad packet's end marker
};

// The longest wire form a reader takes, markers included (1 MiB).
constexpr std::size_t kMaxWirePacketBytes = std::size_t(1) << 20;

// Replaces `out` with the wire form of the packet. Error (and `out` left as
// it was) when that form is longer than kMaxWirePacketBytes: no reader
// would take it.
void packetToStream(const oadi::StPacket& packet, std::string& out);
// The same form put at the end of `out`; on Error `out` is left as it was.
void appendPacketToStream(const oadi::StPacket& packet, std::string& out);
// The wire form of the packet of `count` values with `decimals` fixed
// decimals each and then `intCount` integers, put at the end of `out`, when
// each value has a short fixed form (oadi::writeShortFixed) and the whole is
// within the reader's limit; false (`out` left as it was) otherwise. The
// same bytes as the packet's own.
bool appendNumbersToStream(int msgId, const double* values, std::size_t count, int decimals,
                           const int* ints, std::size_t intCount, std::string& out);
// The same for the packet of `args` (oadi::addNumberArgs).
bool appendNumberArgsToStream(int msgId, const oadi::NumberArgs& args, std::string& out);

// Reads at most one packet from the front of `in` into `packet` (a fresh
// one) and sets `residue` to what remains to be read. Never throws; every
// result but 2 leaves a residue shorter than `in`.
StreamConverterError streamToPacket(const std::string& in, oadi::StPacket& packet,
                                    std::string& residue);

namespace detail {
// streamToPacket on `size` bytes: `consumed` is how many of them the residue
// leaves out.
StreamConverterError cutPacket(const char* data, std::size_t size, oadi::StPacket& packet,
                               std::size_t& consumed);
// cutPacket on bytes that begin with "<" and whose decision (below) is known
// and before `size`. With `spare`, the arguments replace the packet's: they
// are written over its own nodes, then take nodes from `spare` while it has
// any, and the nodes left over go to `spare`.
StreamConverterError cutDecidedPacket(const char* data, std::size_t size, std::size_t decision,
                                      oadi::StPacket& packet, std::size_t& consumed,
                                      std::list<std::string>* spare = nullptr);
// cutDecidedPacket on a packet that readDecidedPacket read as `id`.
void cutReadPacket(const char* data, std::size_t decision, int id, oadi::StPacket& packet,
                   std::list<std::string>* spare);
// What cutDecidedPacket gives, without cutting the arguments: the result,
// `consumed`, and for a packet read its id.
StreamConverterError readDecidedPacket(const char* data, std::size_t decision,
                                       std::size_t& consumed, int& id);
// The first position from `from` on (from >= 1) that decides the packet that
// `data` begins: a "<" or the last byte of an end marker; `size` when none
// has arrived.
std::size_t findPacketDecision(const char* data, std::size_t from, std::size_t size);
}  // namespace detail

}  // namespace ows
