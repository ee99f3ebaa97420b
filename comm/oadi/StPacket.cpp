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

// The fixed form with 0 to 9 decimals of a finite value whose scaled
// magnitude stays under 10^18, exactly as to_chars writes it (the exact
// binary value rounded half to even), from integer arithmetic on the
// value's bits, written backwards to end at `end` (room for 32 bytes):
// answers its first byte, or nullptr for any other value.
char* shortFixedBefore(char* end, double value, int decimals)
{
    if (decimals < 0 || decimals > 9) return nullptr;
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
    static constexpr std::uint64_t kPowers[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
    const std::uint64_t scale = kPowers[decimals];
    constexpr std::uint64_t kLimit = 1000000000000000000ull;
    using U128 = unsigned __int128;
    const U128 scaled = U128(mantissa) * scale;  // below 2^83
    std::uint64_t q;
    if (exponent >= 0) {
        if (exponent > 10 || (scaled << exponent) >= kLimit) return nullptr;
        q = static_cast<std::uint64_t>(scaled << exponent);
    } else if (exponent < -100) {
        q = 0;  // under a half of the last decimal
    } else {
        const int shift = -exponent;
        const U128 whole = shift >= 128 ? 0 : scaled >> shift;
        if (whole >= kLimit) return nullptr;
        q = static_cast<std::uint64_t>(whole);
        const U128 rest = shift >= 128 ? scaled : scaled - (whole << shift);
        const U128 half = U128(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1))) ++q;
    }
    char* p = end;
    std::uint64_t integer = q / scale, fraction = q % scale;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    if (decimals > 0) *--p = '.';
    do {
        *--p = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer);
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

}  // namespace oadi
