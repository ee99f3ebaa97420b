#include "settings/TextReader.h"

#include <boost/spirit/include/classic_core.hpp>

#include <charconv>
#include <system_error>

namespace sp = boost::spirit::classic;

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Runs a Spirit parser from `pos`; on a match stores the value and moves `pos`.
template <class Parser, class T>
bool parseAt(const std::string& text, std::size_t& pos, const Parser& parser, T& value)
{
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    T parsed{};
    const sp::parse_info<const char*> info = sp::parse(first, last, parser[sp::assign_a(parsed)]);
    if (!info.hit) return false;
    pos = static_cast<std::size_t>(info.stop - text.data());
    value = parsed;
    return true;
}

const sp::uint_parser<std::uint32_t, 10, 1, -1> g_unsigned;
const sp::int_parser<std::int32_t, 10, 1, -1> g_signed;
const sp::real_parser<double, sp::real_parser_policies<double>> g_real;

}  // namespace

TextReader::TextReader(const std::string& text) : _text(text) {}

void TextReader::skipBlanks()
{
    while (_pos < _text.size() && isBlank(_text[_pos])) ++_pos;
}

bool TextReader::readUnsigned(std::uint32_t& value)
{
    skipBlanks();
    return parseAt(_text, _pos, g_unsigned, value);
}

bool TextReader::readShort(std::uint16_t& value)
{
    std::uint32_t v = 0;
    if (!readUnsigned(v)) return false;
    value = static_cast<std::uint16_t>(v & 0xFFFFu);
    return true;
}

bool TextReader::readByte(std::uint8_t& value)
{
    std::uint32_t v = 0;
    if (!readUnsigned(v)) return false;
    value = static_cast<std::uint8_t>(v & 0xFFu);
    return true;
}

bool TextReader::readFlag(bool& value)
{
    std::uint32_t v = 0;
    if (!readUnsigned(v)) return false;
    value = v != 0;
    return true;
}

bool TextReader::readUnsignedPattern(std::int32_t& value)
{
    std::uint32_t v = 0;
    if (!readUnsigned(v)) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

bool TextReader::readSigned(std::int32_t& value)
{
    skipBlanks();
    return parseAt(_text, _pos, g_signed, value);
}

bool TextReader::readSignedField(std::int32_t& value)
{
    skipBlanks();
    if (_pos < _text.size() && (_text[_pos] == '-' || _text[_pos] == '+'))
        return parseAt(_text, _pos, g_signed, value);
    return readUnsignedPattern(value);
}

bool TextReader::readReal(double& value)
{
    skipBlanks();
    // The grammar's match, converted with correct rounding so that the
    // five-decimal text of a value reads back to the nearest double.
    const char* first = _text.data() + _pos;
    const char* last = _text.data() + _text.size();
    const sp::parse_info<const char*> info = sp::parse(first, last, g_real);
    if (!info.hit) return false;
    const char* digits = first;
    bool negative = false;
    if (*digits == '+' || *digits == '-') negative = *digits++ == '-';
    double magnitude = 0.0;
    const std::from_chars_result r = std::from_chars(digits, info.stop, magnitude);
    if (r.ec != std::errc() || r.ptr != info.stop) return false;
    value = negative ? -magnitude : magnitude;
    _pos = static_cast<std::size_t>(info.stop - _text.data());
    return true;
}

bool TextReader::readFlagFromReal(bool& value)
{
    double v = 0.0;
    if (!readReal(v)) return false;
    value = v != 0.0;
    return true;
}

bool TextReader::readFlagFromSigned(bool& value)
{
    std::int32_t v = 0;
    if (!readSigned(v)) return false;
    value = v != 0;
    return true;
}

bool TextReader::readText(std::string& value, char end)
{
    skipBlanks();
    const std::size_t stop = _text.find(end, _pos);
    if (stop == std::string::npos) return false;
    std::size_t last = stop;
    while (last > _pos && isBlank(_text[last - 1])) --last;
    value = _text.substr(_pos, last - _pos);
    _pos = stop + 1;
    return true;
}

bool TextReader::readChar(char c)
{
    skipBlanks();
    if (_pos >= _text.size() || _text[_pos] != c) return false;
    ++_pos;
    return true;
}
