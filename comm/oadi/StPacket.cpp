#include "comm/oadi/StPacket.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>
#include <utility>

namespace oadi {

namespace {

std::ostringstream classicStream()
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    return os;
}

// Integers and doubles as the classic locale writes them: to_chars gives the
// same text, without a stream per value.
template <typename T, typename... Format>
bool toChars(std::string& out, T value, Format... format)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format...);
    if (result.ec != std::errc()) return false;
    out.assign(buffer, result.ptr);
    return true;
}

// The fixed form with 0 to 10 decimals of a finite value whose scaled
// magnitude stays under 10^18, exactly as to_chars writes it (the exact
// binary value rounded half to even), from integer arithmetic on the
// value's bits, written backwards to end at `end` (room for 32 bytes):
// answers its first byte, or nullptr for any other value.
char* shortFixedBefore(char* end, double value, int decimals)
{
    if (decimals < 0 || decimals > 10) return nullptr;
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    if (biased == 0x7ff) return nullptr;
    int exponent = biased - 1075;  // value = mantissa * 2^exponent
    if (biased == 0)
        exponent = -1074;
    else
        mantissa |= std::uint64_t(1) << 52;
    static constexpr std::uint64_t kPowers[] = {1,         10,         100,      1000,
                                                10000,     100000,     1000000,  10000000,
                                                100000000, 1000000000, 10000000000};
    const std::uint64_t scale = kPowers[decimals];
    constexpr std::uint64_t kLimit = 1000000000000000000ull;
    using U128 = unsigned __int128;
    const U128 scaled = U128(mantissa) * scale;  // below 2^87
    std::uint64_t q;
    if (exponent >= 0) {
        if (exponent > 10 || (scaled << exponent) >= kLimit) return nullptr;
        q = static_cast<std::uint64_t>(scaled << exponent);
    } else if (exponent < -100) {
        q = 0;  // under a half of the last decimal
    } else {
        // The bits above the last kept one, and that one (a half): the
        // value is rounded half to even.
        const int shift = -exponent;
        const U128 halves = scaled >> (shift - 1);
        const U128 whole = halves >> 1;
        if (whole >= kLimit) return nullptr;
        q = static_cast<std::uint64_t>(whole);
        if ((halves & 1) && ((q & 1) || (halves << (shift - 1)) != scaled)) ++q;
    }
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    // The decimals from the last, two at a time, then the integer's digits.
    char* p = end;
    int left = decimals;
    for (; left >= 2; left -= 2) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (q % 100), 2);
        q /= 100;
    }
    if (left) {
        *--p = static_cast<char>('0' + q % 10);
        q /= 10;
    }
    if (decimals > 0) *--p = '.';
    for (; q >= 100; q /= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (q % 100), 2);
    }
    if (q >= 10) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * q, 2);
    } else {
        *--p = static_cast<char>('0' + q);
    }
    if (negative) *--p = '-';
    return p;
}

bool fixedChars(std::string& out, double value, int decimals)
{
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    const char* const p = shortFixedBefore(end, value, decimals);
    if (!p) return false;
    out.assign(p, static_cast<std::size_t>(end - p));
    return true;
}

// "1.500000e+03" -> "1.500000e+003": the exponent gets at least three digits.
std::string widenExponent(std::string text)
{
    const auto e = text.find('e');
    if (e == std::string::npos || e + 2 > text.size()) return text;
    const std::size_t digits = text.size() - (e + 2);
    if (digits < 3) text.insert(e + 2, 3 - digits, '0');
    return text;
}

}  // namespace

char* writeShortFixed(char* out, double value, int decimals)
{
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    const char* const p = shortFixedBefore(end, value, decimals);
    if (!p) return nullptr;
    const std::size_t size = static_cast<std::size_t>(end - p);
    std::memcpy(out, p, size);
    return out + size;
}

StPacket::StPacket() : _nMsgId(0), _pListArgs(new std::list<std::string>) {}

StPacket::StPacket(int msgId) : _nMsgId(msgId), _pListArgs(new std::list<std::string>) {}

StPacket::StPacket(const StPacket& other)
    : _nMsgId(other._nMsgId), _pListArgs(new std::list<std::string>(*other._pListArgs))
{
}

StPacket& StPacket::operator=(StPacket& other)
{
    if (this == &other) return *this;
    // The lists change places; the source keeps this one's, emptied.
    _nMsgId = other._nMsgId;
    std::swap(_pListArgs, other._pListArgs);
    other._pListArgs->clear();
    return *this;
}

StPacket::~StPacket()
{
    delete _pListArgs;
}

void StPacket::getListArgs(std::list<std::string>& out) const
{
    if (&out != _pListArgs) out = *_pListArgs;
}

void StPacket::restart(int msgId)
{
    _nMsgId = msgId;
    _spare.splice(_spare.end(), *_pListArgs);
}

namespace {

// The next argument's string at the end of `args`: a node of `spare`, emptied,
// while it has any.
inline std::string& nextArg(std::list<std::string>& args, std::list<std::string>& spare)
{
    if (spare.empty()) {
        args.emplace_back();
    } else {
        args.splice(args.end(), spare, spare.begin());
        args.back().clear();
    }
    return args.back();
}

}  // namespace

std::string& StPacket::appendArg()
{
    return nextArg(*_pListArgs, _spare);
}

void StPacket::addArg(const std::string& text)
{
    appendArg() = text;
}

void StPacket::addArg(bool value)
{
    appendArg() = value ? "true" : "false";
}

void StPacket::addArg(int value)
{
    std::string& out = nextArg(*_pListArgs, _spare);
    if (!toChars(out, value)) _pListArgs->pop_back();
}

void StPacket::addArg(unsigned long value)
{
    std::string& out = appendArg();
    if (!toChars(out, value)) _pListArgs->pop_back();
}

void StPacket::addArg(double value, int decimals)
{
    std::string& out = nextArg(*_pListArgs, _spare);
    if (std::isnan(value)) {
        out = "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else if (decimals >= 0) {
        if (fixedChars(out, value, decimals)) return;
        if (toChars(out, value, std::chars_format::fixed, decimals)) return;
        // Too many digits for the buffer.
        auto os = classicStream();
        os << std::fixed << std::setprecision(decimals) << value;
        out = os.str();
    } else {
        toChars(out, value, std::chars_format::scientific, 6);
        out = widenExponent(std::move(out));
    }
}

void addNumberArgs(StPacket& packet, const NumberArgs& args)
{
    if (args.flag >= 0) packet.addArg(args.flag != 0);
    for (std::size_t r = 0; r < args.runCount; ++r)
        for (std::size_t i = 0; i < args.runs[r].count; ++i)
            packet.addArg(args.runs[r].values[i], args.runs[r].decimals);
    for (std::size_t i = 0; i < args.intCount; ++i) packet.addArg(args.ints[i]);
}

}  // namespace oadi
