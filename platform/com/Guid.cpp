/*
 * Orders, prints and reads GUIDs in their braced text form. guidText and parseGuid are inverses:
 * what the one prints, the other reads back as an equal id. StringFromGUID2 widens guidText's
 * result one character at a time, which works because the text is plain ASCII.
 */
#include "platform/com/Guid.h"

#include <cstdio>
#include <cstring>
#include <tuple>

bool operator<(const GUID& a, const GUID& b)
{
    if (std::tie(a.Data1, a.Data2, a.Data3) != std::tie(b.Data1, b.Data2, b.Data3))
        return std::tie(a.Data1, a.Data2, a.Data3) < std::tie(b.Data1, b.Data2, b.Data3);
    // Reached only when the three numbers are equal. memcmp compares the bytes as unsigned, so
    // 0x7F sorts before 0x80.
    return std::memcmp(a.Data4, b.Data4, sizeof a.Data4) < 0;
}

namespace com {

std::string guidText(REFGUID id)
{
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(id.Data1), id.Data2, id.Data3, id.Data4[0], id.Data4[1],
                  id.Data4[2], id.Data4[3], id.Data4[4], id.Data4[5], id.Data4[6], id.Data4[7]);
    return text;
}

bool parseGuid(const std::string& text, GUID& id)
{
    // Positions of the hex digit pairs after the brace, dashes at 9, 14, 19, 24.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
    std::string hex;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (c != '-') return false;
            continue;
        }
        const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit) return false;
        hex += c;
    }
    // By now hex holds exactly 32 checked digits, so stoul cannot throw: 0 to 7 are Data1, 8 to 11
    // Data2, 12 to 15 Data3, then two for each byte of Data4.
    auto value = [&hex](std::size_t at, std::size_t n) {
        return static_cast<std::uint32_t>(std::stoul(hex.substr(at, n), nullptr, 16));
    };
    GUID out;
    out.Data1 = value(0, 8);
    out.Data2 = static_cast<std::uint16_t>(value(8, 4));
    out.Data3 = static_cast<std::uint16_t>(value(12, 4));
    for (int i = 0; i < 8; ++i) out.Data4[i] = static_cast<std::uint8_t>(value(16 + 2 * i, 2));
    id = out;
    return true;
}

}  // namespace com

int StringFromGUID2(REFGUID id, char16_t* buffer, int size)
{
    const std::string text = com::guidText(id);
    if (!buffer || size < static_cast<int>(text.size()) + 1) return 0;
    for (std::size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char16_t>(text[i]);
    buffer[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}
