#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/mfc/WinUser.h"

namespace win {

namespace {

// One insert's printf format ("ld" of "%1!ld!"): flags, width and
// precision, a size prefix and a conversion. False for what it cannot print.
struct InsertFormat {
    std::string head;  // "%" with flags, width and precision
    int size = 0;      // 0 int, 1 short (h), 2 64-bit (ll, I64)
    char conversion = 's';
};

bool parseFormat(const std::string& spec, InsertFormat& out)
{
    std::size_t i = 0;
    out.head = "%";
    while (i < spec.size() && std::strchr("-+ #0", spec[i])) out.head += spec[i++];
    while (i < spec.size() && (std::isdigit(static_cast<unsigned char>(spec[i])) || spec[i] == '.'))
        out.head += spec[i++];
    const std::string rest = spec.substr(i);
    std::string conv = rest;
    if (rest.rfind("I64", 0) == 0) {
        out.size = 2;
        conv = rest.substr(3);
    } else if (rest.rfind("I32", 0) == 0) {
        conv = rest.substr(3);
    } else if (rest.rfind("ll", 0) == 0) {
        out.size = 2;
        conv = rest.substr(2);
    } else if (rest.rfind("h", 0) == 0) {
        out.size = 1;
        conv = rest.substr(1);
    } else if (rest.rfind("l", 0) == 0) {
        conv = rest.substr(1);
    }
    if (conv.size() != 1 || !std::strchr("diuxXocs", conv[0])) return false;
    out.conversion = conv[0];
    return true;
}

// The insert printed from its argument.
std::string printInsert(const InsertFormat& f, DWORD_PTR argument)
{
    char buf[512];
    const std::string format = f.head + (f.size == 2 ? "ll" : f.size == 1 ? "h" : "") + f.conversion;
    int n = 0;
    const bool isSigned = f.conversion == 'd' || f.conversion == 'i';
    if (f.conversion == 's') {
        const char* text = reinterpret_cast<const char*>(argument);
        n = std::snprintf(buf, sizeof buf, format.c_str(), text ? text : "(null)");
    } else if (f.conversion == 'c') {
        n = std::snprintf(buf, sizeof buf, format.c_str(), static_cast<int>(static_cast<unsigned char>(argument)));
    } else if (f.size == 2) {
        n = isSigned ? std::snprintf(buf, sizeof buf, format.c_str(), static_cast<long long>(argument))
                     : std::snprintf(buf, sizeof buf, format.c_str(), static_cast<unsigned long long>(argument));
    } else {
        // 32-bit values, as the host's long is.
        n = isSigned ? std::snprintf(buf, sizeof buf, format.c_str(), static_cast<std::int32_t>(argument))
                     : std::snprintf(buf, sizeof buf, format.c_str(), static_cast<std::uint32_t>(argument));
    }
    if (n < 0) return std::string();
    return std::string(buf, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buf - 1));
}

// The message of `source` with its escapes and inserts; false for an
// insert it cannot print or whose argument it cannot reach.
bool formatFromString(const char* source, bool ignoreInserts, const DWORD_PTR* arguments, std::string& out)
{
    for (const char* p = source; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        const char next = p[1];
        if (next == '\0') return true;  // a lone % at the end is dropped
        if (next >= '1' && next <= '9') {
            const char* at = p + 1;
            int number = *at++ - '0';
            if (*at >= '0' && *at <= '9') number = number * 10 + (*at++ - '0');
            std::string spec = "s";
            const char* end = at;
            if (*at == '!') {
                const char* close = std::strchr(at + 1, '!');
                if (!close) return false;
                spec.assign(at + 1, close);
                end = close + 1;
            }
            if (ignoreInserts) {
                out.append(p, end);
            } else {
                InsertFormat format;
                if (!arguments || !parseFormat(spec, format)) return false;
                out += printInsert(format, arguments[number - 1]);
            }
            p = end - 1;
            continue;
        }
        switch (next) {
        case '0': return true;  // the end, without a line break
        case 'n': out += "\r\n"; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'b': out += ' '; break;
        default: out += next; break;  // %% %. %! and the others: the character
        }
        ++p;
    }
    return true;
}

}  // namespace

DWORD FormatMessage(DWORD flags, const void* source, DWORD messageId, DWORD, char* buffer, DWORD size,
                    va_list* arguments)
{
    const bool fromString = (flags & FORMAT_MESSAGE_FROM_STRING) != 0;
    if ((!fromString && !(flags & FORMAT_MESSAGE_FROM_SYSTEM)) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) ||
        !buffer || size == 0 || (fromString && !source)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!fromString) {
        // The system's texts end with a line break.
        const std::string text = FormatMessage(messageId) + "\r\n";
        const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        return static_cast<DWORD>(n);
    }
    // Inserts read an argument array only; a va_list is not walked.
    const DWORD_PTR* array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY)
                                 ? reinterpret_cast<const DWORD_PTR*>(arguments)
                                 : nullptr;
    std::string text;
    if (!formatFromString(static_cast<const char*>(source), (flags & FORMAT_MESSAGE_IGNORE_INSERTS) != 0, array,
                          text)) {
        buffer[0] = '\0';
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (text.size() >= size) {
        buffer[0] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

}  // namespace win
