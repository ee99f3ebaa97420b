#include "comm/doortalk/ArgReader.h"

#include <locale.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "comm/doortalk/DoorTalkLogger.h"
#include "comm/oadi/StPacket.h"

namespace oisa {

namespace {

locale_t classicLocale()
{
    static const locale_t loc = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

}  // namespace

int argToInt(const std::string& text)
{
    // Digits alone, at most 18 with a sign: their value without strtol.
    const std::size_t size = text.size();
    const std::size_t first = size > 0 && text[0] == '-' ? 1 : 0;
    if (size > first && size - first <= 18) {
        long value = 0;
        std::size_t i = first;
        for (; i < size && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
        if (i == size) {
            if (first) value = -value;
            return static_cast<int>(static_cast<unsigned long>(value));
        }
    }
    // atoi without its undefined overflow: the long value, cut to int.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(static_cast<unsigned long>(value));
}

double argToDoubleByStrtod(const std::string& text)
{
    // The wire writes doubles in the classic locale; read them the same way
    // whatever the program's locale.
    return ::strtod_l(text.c_str(), nullptr, classicLocale());
}

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the digit words read bytes in order");

// Whether the eight bytes of `w` are all decimal digits.
bool eightDigits(std::uint64_t w)
{
    return ((w & 0xF0F0F0F0F0F0F0F0ull) |
            (((w + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) >> 4)) ==
           0x3333333333333333ull;
}

// The value of eight digits, the first in the lowest byte.
std::uint64_t eightDigitsValue(std::uint64_t w)
{
    w -= 0x3030303030303030ull;
    w = w * 10 + (w >> 8);
    return (((w & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
            (((w >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
           32;
}

// The value of a text of the fixed form "-ddd.ddddd" with at most 15 digits:
// the digits as an integer are exact in a double, so are the powers of ten
// up to 10^22, and one division of exact values is rounded correctly, as
// from_chars rounds. False for any other text.
bool fixedTextValue(const char* p, const char* end, double& value)
{
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t digits = 0;
    const char* const start = p;
    for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
        digits = digits * 10 + static_cast<unsigned>(*p - '0');
    const int whole = static_cast<int>(p - start);
    if (whole == 0) return false;
    int decimals = 0;
    if (p != end) {
        if (*p != '.') return false;
        ++p;
        decimals = static_cast<int>(end - p);
        if (decimals == 0) return false;
        if (decimals >= 4 && decimals <= 8 && whole <= 7) {
            // The fraction's bytes from two overlapping loads, made eight
            // digits with trailing zeros: the same value over 10^8.
            std::uint32_t head, tail;
            std::memcpy(&head, p, sizeof head);
            std::memcpy(&tail, end - 4, sizeof tail);
            std::uint64_t w = head | (std::uint64_t(tail) << (8 * (decimals - 4)));
            if (decimals < 8) w |= 0x3030303030303030ull << (8 * decimals);
            if (!eightDigits(w)) return false;
            digits = digits * 100000000u + eightDigitsValue(w);
            decimals = 8;
        } else {
            for (; p != end && static_cast<unsigned char>(*p - '0') < 10; ++p)
                digits = digits * 10 + static_cast<unsigned>(*p - '0');
            if (p != end || whole + decimals > 15) return false;
        }
    } else if (whole > 15) {
        return false;
    }
    const double v = static_cast<double>(digits) / kPowers[decimals];
    value = negative ? -v : v;
    return true;
}

}  // namespace

double argToDouble(const std::string& text)
{
    // A whole text of the writers' forms ("-12.34560", "1.500000e+003"):
    // from_chars, correctly rounded like strtod, without its locale and
    // multiple-precision set-up. Anything else (blanks, "+", hex, "inf",
    // trailing bytes, out of range) goes to strtod itself.
    const char* p = text.data();
    const char* const end = p + text.size();
    const char* digit = p != end && *p == '-' ? p + 1 : p;
    if (digit != end && *digit >= '0' && *digit <= '9') {
        double value = 0.0;
        if (fixedTextValue(p, end, value)) return value;
        const auto r = std::from_chars(p, end, value, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == end) return value;
    }
    return argToDoubleByStrtod(text);
}

ArgReader::ArgReader(const oadi::StPacket& packet, const char* file, int line)
    : _args(*packet.getListArgs()), _it(_args.begin()), _file(file), _line(line)
{
}

void ArgReader::fail(const std::string& message) const
{
    throw ::Error(_line, _file, message, &g_doorTalkLogger, 40000);
}

std::string ArgReader::countError() const
{
    switch (_countRule) {
        case CountRule::Exactly:
            return "pLArgs->size() == " + std::to_string(_countRuleSize);
        case CountRule::AtLeast:
            return "pLArgs->size() >= " + std::to_string(_countRuleSize);
        case CountRule::Text:
            if (!_countText.empty()) return _countText;
            break;
        case CountRule::None:
            break;
    }
    return "pLArgs->size() >= " + std::to_string(_pos + 1);
}

void ArgReader::requireExactly(std::size_t n)
{
    _countRule = CountRule::Exactly;
    _countRuleSize = n;
    if (_args.size() != n) fail(countError());
}

void ArgReader::requireAtLeast(std::size_t n)
{
    _countRule = CountRule::AtLeast;
    _countRuleSize = n;
    if (_args.size() < n) fail(countError());
}

unsigned short ArgReader::readCount(std::size_t fixedArgs, std::size_t fieldsPerElement,
                                    const std::string& countText)
{
    const int raw = readInt();
    _countRule = CountRule::Text;
    _countText = countText;
    if (raw < 0) fail(_countText);
    const unsigned short count = static_cast<unsigned short>(raw);
    if (_args.size() != fixedArgs + std::size_t(count) * fieldsPerElement) fail(_countText);
    return count;
}

const std::string& ArgReader::next()
{
    if (_pos >= _args.size()) fail(countError());
    ++_pos;
    return *_it++;
}

int ArgReader::readInt()
{
    return argToInt(next());
}

unsigned short ArgReader::readUShort()
{
    return static_cast<unsigned short>(readInt());
}

double ArgReader::readDouble()
{
    return argToDouble(next());
}

bool ArgReader::readBool()
{
    const std::string& text = next();
    if (text == "true") return true;
    if (text == "false") return false;
    fail("Bad boolean argument " + text);
}

std::string ArgReader::readText()
{
    return next();
}

void addCount(oadi::StPacket& packet, std::size_t size)
{
    if (size > 0xffff) DOORTALK_THROW("too many values : " + std::to_string(size));
    packet.addArg(static_cast<int>(size));
}

void requireHandler(bool present, int msgId)
{
    if (!present) DOORTALK_THROW("No handler for Message Id " + std::to_string(msgId));
}

void badMessageId(const char* coderName, int msgId, const char* file, int line)
{
    throw ::Error(line, file,
                  std::string("Bad ") + coderName + "::Packet Message Id  " + std::to_string(msgId),
                  &g_doorTalkLogger, 40000);
}

}  // namespace oisa
