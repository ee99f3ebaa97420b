#include "comm/oadi/StPacket.h"

#include <charconv>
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

std::string& StPacket::appendArg()
{
    if (_spare.empty()) {
        _pListArgs->emplace_back();
    } else {
        _pListArgs->splice(_pListArgs->end(), _spare, _spare.begin());
        _pListArgs->back().clear();
    }
    return _pListArgs->back();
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
    std::string& out = appendArg();
    if (!toChars(out, value)) _pListArgs->pop_back();
}

void StPacket::addArg(unsigned long value)
{
    std::string& out = appendArg();
    if (!toChars(out, value)) _pListArgs->pop_back();
}

void StPacket::addArg(double value, int decimals)
{
    std::string& out = appendArg();
    if (std::isnan(value)) {
        out = "nan";
    } else if (std::isinf(value)) {
        out = value < 0 ? "-inf" : "inf";
    } else if (decimals >= 0) {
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
