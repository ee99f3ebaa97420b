/*
 * Expands printf-like placeholders by scanning the template itself, so a missing argument or one
 * of another type cannot go wrong as it would with printf. format walks the whole literal and
 * formatText stops after one substitution. Both leave the conversion to FormatArg, whose stored
 * kind decides the result: a text given to %d is still written as text.
 */
#include "ui/app/TextFormat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace korvo {

std::string FormatArg::asText() const
{
    switch (_kind) {
    case Text: return _text;
    case Integer: return std::to_string(_integer);
    default: return asReal(6);
    }
}

std::string FormatArg::asInteger() const
{
    switch (_kind) {
    case Text: return _text;
    case Integer: return std::to_string(_integer);
    // The cast cuts toward zero: 2.9 gives "2" and -2.9 gives "-2". NaN and infinity have no
    // integer value, so they take printf's text for them.
    default: return std::isfinite(_real) ? std::to_string(static_cast<long long>(_real)) : asReal(0);
    }
}

std::string FormatArg::asReal(int decimals) const
{
    if (_kind == Text) return _text;
    const double value = _kind == Integer ? static_cast<double>(_integer) : _real;
    char buffer[64];
    // A fixed format of the program's own, never a language text.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string format(const std::string& literal, std::initializer_list<FormatArg> args)
{
    std::string out;
    const FormatArg* next = args.begin();
    std::size_t i = 0;
    while (i < literal.size()) {
        const char c = literal[i];
        // A "%" at the very end is copied here too, which keeps the read of literal[i + 1] inside
        // the text.
        if (c != '%' || i + 1 >= literal.size()) {
            out += c;
            ++i;
            continue;
        }
        const char k = literal[i + 1];
        std::size_t length = 0;
        int decimals = -1;
        if (k == '%') {
            out += '%';
            i += 2;
            continue;
        }
        if (k == 's' || k == 'd' || k == 'u') length = 2;
        else if (k == '.' && i + 3 < literal.size() && std::isdigit(static_cast<unsigned char>(literal[i + 2])) &&
                 literal[i + 3] == 'f') {
            length = 4;
            decimals = literal[i + 2] - '0';
        }
        // An unknown placeholder copies only its "%", and the scan goes on behind it: "%5d" comes
        // out unchanged and uses up no argument.
        if (length == 0 || next == args.end()) {
            out += literal.substr(i, length ? length : 1);
            i += length ? length : 1;
            continue;
        }
        out += decimals >= 0 ? next->asReal(decimals) : k == 's' ? next->asText() : next->asInteger();
        ++next;
        i += length;
    }
    return out;
}

std::string formatText(const std::string& text, const FormatArg& arg)
{
    // Here "%%" is no escape: "%%d" with 5 gives "%5", because the second "%" starts a
    // placeholder.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        const char k = text[i + 1];
        if (k == 's' || k == 'd')
            return text.substr(0, i) + (k == 's' ? arg.asText() : arg.asInteger()) + text.substr(i + 2);
    }
    return text;
}

}  // namespace korvo
