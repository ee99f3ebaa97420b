#include "comm/netlink/StreamConverter.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <iterator>
#include <list>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "comm/netlink/NetLinkError.h"
#include "comm/oadi/StPacket.h"

namespace ows {

namespace {

const char kBeginMarker = '<';
const char kSeparator = ',';
const char kEndMarker[] = ">\r\n";
constexpr std::size_t kEndMarkerSize = 3;

// The escaped bytes and their codes, in one table for both directions.
struct Escape {
    char byte;
    char code[2];
};
constexpr Escape kEscapes[] = {{'%', {'2', '5'}}, {',', {'2', 'C'}},  {'<', {'3', 'C'}},
                               {'>', {'3', 'E'}}, {'\r', {'0', 'D'}}, {'\n', {'0', 'A'}}};

const Escape* escapeOf(char c)
{
    switch (c) {
        case '%':
        case ',':
        case '<':
        case '>':
        case '\r':
        case '\n':
            for (const auto& e : kEscapes)
                if (e.byte == c) return &e;
            break;
        default:
            break;
    }
    return nullptr;
}

// The bytes that travel escaped, by byte value.
struct EscapeTable {
    bool escaped[256] = {};
    constexpr EscapeTable()
    {
        for (const auto& e : kEscapes) escaped[static_cast<unsigned char>(e.byte)] = true;
    }
};
constexpr EscapeTable kEscapeTable;

// How many bytes of [p, p + size) travel escaped.
std::size_t escapesIn(const char* p, std::size_t size)
{
    std::size_t n = 0;
#ifdef __SSE2__
    // 16 bytes at a time, compared with the six escaped bytes at once.
    const __m128i percent = _mm_set1_epi8('%'), comma = _mm_set1_epi8(','),
                  lt = _mm_set1_epi8('<'), gt = _mm_set1_epi8('>'), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    for (; size >= 16; p += 16, size -= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, percent), _mm_cmpeq_epi8(x, comma)),
                         _mm_or_si128(_mm_cmpeq_epi8(x, lt), _mm_cmpeq_epi8(x, gt))),
            _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)));
        // Few bits are set: one step each.
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask; mask &= mask - 1)
            ++n;
    }
#endif
    for (std::size_t i = 0; i < size; ++i) n += kEscapeTable.escaped[static_cast<unsigned char>(p[i])];
    return n;
}

// Writes the escaped form of the text at `out`; answers the end.
char* writeEscaped(char* out, const std::string& text)
{
    for (const char c : text) {
        if (!kEscapeTable.escaped[static_cast<unsigned char>(c)]) {
            *out++ = c;
            continue;
        }
        const Escape* escape = escapeOf(c);
        *out++ = '%';
        *out++ = escape->code[0];
        *out++ = escape->code[1];
    }
    return out;
}

std::string unescaped(const char* data, std::size_t size)
{
    if (!std::memchr(data, '%', size)) return std::string(data, size);
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c == '%' && size - i >= 3) {
            const Escape* escape = nullptr;
            for (const auto& e : kEscapes)
                if (data[i + 1] == e.code[0] && data[i + 2] == e.code[1]) escape = &e;
            if (escape) {
                text += escape->byte;
                i += 2;
                continue;
            }
        }
        text += c;
    }
    return text;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// atoi of the id text: leading blanks, an optional sign, the digits up to
// the first other byte. 0 (a bad id) without digits or out of int's range.
int parseId(const char* text, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) return 0;
    }
    if (!digits) return 0;
    if (negative) value = -value;
    if (value > INT_MAX || value < INT_MIN) return 0;
    return static_cast<int>(value);
}

}  // namespace

namespace {

[[noreturn]] void refuseLong(const oadi::StPacket& packet, std::size_t size)
{
    NETLINK_THROW("packet " + std::to_string(packet.getMsgId()) + " refused : its " +
                  std::to_string(size) + " bytes pass the reader's limit of " +
                  std::to_string(kMaxWirePacketBytes));
}

}  // namespace

void appendPacketToStream(const oadi::StPacket& packet, std::string& out)
{
    const std::list<std::string>& args = *packet.getListArgs();
    char id[16];
    const std::size_t idSize =
        static_cast<std::size_t>(std::to_chars(id, id + sizeof id, packet.getMsgId()).ptr - id);
    std::size_t size = 1 + idSize + kEndMarkerSize;
    for (const std::string& arg : args) size += 1 + arg.size();
    if (size > kMaxWirePacketBytes) refuseLong(packet, size);
    // Written as it stands, then looked over once: the separators are the
    // only escaped bytes unless an argument holds one.
    const std::size_t at = out.size();
    out.resize(at + size);  // the room of `out` is kept
    char* w = &out[at];
    *w++ = kBeginMarker;
    std::memcpy(w, id, idSize);
    w += idSize;
    char* const first = w;
    for (const std::string& arg : args) {
        *w++ = kSeparator;
        std::memcpy(w, arg.data(), arg.size());
        w += arg.size();
    }
    std::memcpy(w, kEndMarker, kEndMarkerSize);
    const std::size_t escapes = escapesIn(first, static_cast<std::size_t>(w - first)) - args.size();
    if (escapes == 0) return;
    // Each escaped byte takes three.
    size += 2 * escapes;
    if (size > kMaxWirePacketBytes) {
        out.resize(at);
        refuseLong(packet, size);
    }
    out.resize(at + size);
    w = &out[at] + 1 + idSize;
    for (const std::string& arg : args) {
        *w++ = kSeparator;
        w = writeEscaped(w, arg);
    }
    std::memcpy(w, kEndMarker, kEndMarkerSize);
}

bool appendNumbersToStream(int msgId, const double* values, std::size_t count, int decimals,
                           const int* ints, std::size_t intCount, std::string& out)
{
    const oadi::NumberArgs::Run run{values, count, decimals};
    return appendNumberArgsToStream(msgId, oadi::NumberArgs::of(run, ints, intCount), out);
}

bool appendNumberArgsToStream(int msgId, const oadi::NumberArgs& args, std::string& out)
{
    // Room for the longest forms: a boolean takes 5 bytes, a short fixed
    // value at most 32, an int 11; numbers hold no escaped byte.
    std::size_t count = 0;
    for (std::size_t r = 0; r < args.runCount; ++r) count += args.runs[r].count;
    const std::size_t room = 1 + 11 + 6 + count * 33 + args.intCount * 12 + kEndMarkerSize;
    if (room > kMaxWirePacketBytes) return false;
    const std::size_t at = out.size();
    out.resize(at + room);
    char* w = &out[at];
    char* const roomEnd = w + room;
    *w++ = kBeginMarker;
    w = std::to_chars(w, roomEnd, msgId).ptr;
    if (args.flag >= 0) {
        *w++ = kSeparator;
        const char* const word = args.flag ? "true" : "false";
        const std::size_t size = args.flag ? 4 : 5;
        std::memcpy(w, word, size);
        w += size;
    }
    for (std::size_t r = 0; r < args.runCount; ++r) {
        const oadi::NumberArgs::Run& run = args.runs[r];
        for (std::size_t i = 0; i < run.count; ++i) {
            *w++ = kSeparator;
            w = oadi::writeShortFixed(w, run.values[i], run.decimals);
            if (!w) {
                out.resize(at);
                return false;
            }
        }
    }
    for (std::size_t i = 0; i < args.intCount; ++i) {
        *w++ = kSeparator;
        w = std::to_chars(w, roomEnd, args.ints[i]).ptr;
    }
    std::memcpy(w, kEndMarker, kEndMarkerSize);
    w += kEndMarkerSize;
    out.resize(static_cast<std::size_t>(w - out.data()));
    return true;
}

void packetToStream(const oadi::StPacket& packet, std::string& out)
{
    const std::size_t before = out.size();
    appendPacketToStream(packet, out);
    out.erase(0, before);
}

StreamConverterError streamToPacket(const std::string& in, oadi::StPacket& packet,
                                    std::string& residue)
{
    std::size_t consumed = 0;
    const StreamConverterError result = detail::cutPacket(in.data(), in.size(), packet, consumed);
    residue.assign(in, consumed, std::string::npos);
    return result;
}

namespace detail {

std::size_t findPacketDecision(const char* data, std::size_t from, std::size_t size)
{
    if (from >= size) return size;
    const void* begin = std::memchr(data + from, kBeginMarker, size - from);
    const std::size_t limit = begin ? static_cast<const char*>(begin) - data : size;
    // An end marker before that "<" decides first.
    for (std::size_t p = from; p < limit;) {
        const void* gt = std::memchr(data + p, kEndMarker[0], limit - p);
        if (!gt) break;
        const std::size_t at = static_cast<const char*>(gt) - data;
        if (at + kEndMarkerSize <= size && data[at + 1] == kEndMarker[1] &&
            data[at + 2] == kEndMarker[2])
            return at + kEndMarkerSize - 1;
        p = at + 1;
    }
    return limit;
}

StreamConverterError cutPacket(const char* data, std::size_t size, oadi::StPacket& packet,
                               std::size_t& consumed)
{
    const void* first = size ? std::memchr(data, kBeginMarker, size) : nullptr;
    if (!first) {
        consumed = size;
        return NoPacketAtFront;
    }
    if (first != data) {
        consumed = static_cast<const char*>(first) - data;
        return NoPacketAtFront;
    }
    const std::size_t decision = findPacketDecision(data, 1, size);
    if (decision == size) {
        consumed = 0;
        return EndOfPacketNotFound;
    }
    return cutDecidedPacket(data, size, decision, packet, consumed);
}

StreamConverterError readDecidedPacket(const char* data, std::size_t decision,
                                       std::size_t& consumed, int& id)
{
    if (data[decision] == kBeginMarker) {
        // A "<" is never text inside a packet: the broken one ends there.
        consumed = decision;
        return MalformedPacket;
    }
    consumed = decision + 1;
    const char* body = data + 1;
    const std::size_t bodySize = decision - kEndMarkerSize;
    const void* comma = std::memchr(body, kSeparator, bodySize);
    const std::size_t idSize = comma ? static_cast<const char*>(comma) - body : bodySize;
    id = parseId(body, idSize);
    return id == 0 ? MalformedPacket : PacketRead;
}

namespace {

// Calls arg(start, stop, escaped) for each argument of body[from, size), the
// arguments being separated by ",": `escaped` tells whether it holds a "%".
// One pass over the bytes, 16 at a time where SSE2 is there.
template <class Arg>
void forEachArgument(const char* body, std::size_t from, std::size_t size, Arg&& arg)
{
    std::size_t start = from;
    bool percent = false;  // a "%" in the argument under way, before the block
    std::size_t p = from;
#ifdef __SSE2__
    const __m128i comma = _mm_set1_epi8(kSeparator), pct = _mm_set1_epi8('%');
    for (; p + 16 <= size; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body + p));
        unsigned commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, comma)));
        unsigned pcts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, pct)));
        for (; commas; commas &= commas - 1) {
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(commas));
            const unsigned below = (1u << bit) - 1;
            arg(start, p + bit, percent || (pcts & below) != 0);
            start = p + bit + 1;
            percent = false;
            pcts &= ~(below | (1u << bit));
        }
        percent = percent || pcts != 0;
    }
#endif
    for (; p < size; ++p) {
        const char c = body[p];
        if (c == kSeparator) {
            arg(start, p, percent);
            start = p + 1;
            percent = false;
        } else if (c == '%') {
            percent = true;
        }
    }
    arg(start, size, percent);
}

// `text` becomes the `size` bytes at `data` (not inside it), its room kept.
// Arguments of one kind of packet keep their lengths from one to the next:
// an overwrite in place, without the general assign's checks.
inline void copyInto(std::string& text, const char* data, std::size_t size)
{
    if (size > text.size()) text.resize(size);
    std::memcpy(&text[0], data, size);
    if (size < text.size()) text.resize(size);
}

// The arguments of a packet read (its id set), cut from its body.
void cutArguments(const char* body, std::size_t bodySize, oadi::StPacket& packet,
                  std::list<std::string>* spare)
{
    std::list<std::string>& args = *packet.getListArgs();
    const void* comma = std::memchr(body, kSeparator, bodySize);
    if (!comma) {
        if (spare) spare->splice(spare->end(), args);
        return;
    }
    const std::size_t idSize = static_cast<const char*>(comma) - body;
    // With spare nodes, the packet's own nodes are written over in order
    // (their room kept); the ones left over go to spare.
    auto reuse = spare ? args.begin() : args.end();
    forEachArgument(body, idSize + 1, bodySize, [&](std::size_t start, std::size_t stop,
                                                    bool escaped) {
        if (reuse == args.end() && spare && !spare->empty()) {
            args.splice(args.end(), *spare, spare->begin());
            reuse = std::prev(args.end());
        }
        if (escaped) {
            if (reuse == args.end())
                args.push_back(unescaped(body + start, stop - start));
            else
                *reuse++ = unescaped(body + start, stop - start);
        } else if (reuse != args.end()) {
            copyInto(*reuse, body + start, stop - start);
            ++reuse;
        } else {
            args.emplace_back(body + start, stop - start);
        }
    });
    if (spare && reuse != args.end()) spare->splice(spare->end(), args, reuse, args.end());
}

}  // namespace

StreamConverterError cutDecidedPacket(const char* data, std::size_t, std::size_t decision,
                                      oadi::StPacket& packet, std::size_t& consumed,
                                      std::list<std::string>* spare)
{
    int id = 0;
    const StreamConverterError read = readDecidedPacket(data, decision, consumed, id);
    if (read != PacketRead) return read;
    packet.setMsgId(id);
    cutArguments(data + 1, decision - kEndMarkerSize, packet, spare);
    return PacketRead;
}

void cutReadPacket(const char* data, std::size_t decision, int id, oadi::StPacket& packet,
                   std::list<std::string>* spare)
{
    packet.setMsgId(id);
    cutArguments(data + 1, decision - kEndMarkerSize, packet, spare);
}

}  // namespace detail

}  // namespace ows
