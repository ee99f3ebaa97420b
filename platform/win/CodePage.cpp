/*
 * Converts text between wide characters and two single-byte code pages, upper-cases narrow text
 * and translates Western text to the OEM set. Each code page has one Converter, whose inverse map
 * is built from its decode array; the upper-case tables are derived from both, so a change to the
 * high-byte arrays reaches all of these conversions. The OEM translation stands apart and goes
 * through one shared iconv descriptor under a mutex.
 */
#include "platform/win/CodePage.h"

#include <iconv.h>

#include <array>
#include <mutex>
#include <unordered_map>

namespace win {

namespace {

using Table = std::array<char16_t, 256>;

// Bytes 0x80..0xFF of each code page; 0x00..0x7F are ASCII. Bytes the code
// page leaves undefined hold the C1 control of the same value.
constexpr char16_t kHigh1252[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

// Stops at 0xBF because the bytes above it form one contiguous run that makeTable computes; an
// index of 64 or more would read past the end.
constexpr char16_t kHigh1251[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};                                                                   // C0..FF: U+0410..U+044F

Table makeTable(CodePage codePage)
{
    Table t{};
    for (int b = 0; b < 0x80; ++b) t[b] = static_cast<char16_t>(b);
    // Under 1251, byte 0xA8 takes element 0x28 of the array, U+0401, while byte 0xE0 is computed
    // as 0x0410 + 0x20 = U+0430.
    for (int b = 0x80; b < 0x100; ++b) {
        if (codePage == CodePage::Western1252)
            t[b] = kHigh1252[b - 0x80];
        else if (b < 0xC0)
            t[b] = kHigh1251[b - 0x80];
        else
            t[b] = static_cast<char16_t>(0x0410 + (b - 0xC0));
    }
    return t;
}

struct Converter {
    Table decode;
    // Inverse of decode; a character without an entry has no byte in the code page.
    std::unordered_map<wchar_t, char> encode;

    explicit Converter(CodePage codePage) : decode(makeTable(codePage))
    {
        // emplace keeps the first byte for a repeated character. The 256 characters of each table
        // are distinct, so each byte gets its own entry and survives a round trip.
        for (int b = 0; b < 0x100; ++b) encode.emplace(decode[b], static_cast<char>(b));
    }
};

const Converter& converter(CodePage codePage)
{
    // The first call builds both converters, even when threads race to it; they are const
    // afterwards, so lookups need no lock.
    static const Converter western(CodePage::Western1252);
    static const Converter cyrillic(CodePage::Cyrillic1251);
    return codePage == CodePage::Cyrillic1251 ? cyrillic : western;
}

// The capital of the small letters the two code pages hold; c itself for
// every other character.
char16_t capitalOf(char16_t c)
{
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    // U+00F7, the division sign, lies among the small letters; without the exception it would turn
    // into U+00D7, the multiplication sign.
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 0x20);
    // These letters lie 0x50 above their capitals, not 0x20: U+0451 becomes U+0401.
    if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 0x50);
    switch (c) {
        // From here on the capital is at no shared distance. In 1252, byte 0xFF is U+00FF, whose
        // capital U+0178 is byte 0x9F.
        case 0x00FF:
            return 0x0178;
        case 0x0153:
            return 0x0152;
        case 0x0161:
            return 0x0160;
        case 0x017E:
            return 0x017D;
        case 0x0491:
            return 0x0490;
        default:
            return c;
    }
}

// Byte to upper-case byte.
std::array<unsigned char, 256> makeUpperTable(CodePage codePage)
{
    const Converter& c = converter(codePage);
    std::array<unsigned char, 256> upper{};
    for (int b = 0; b < 0x100; ++b) {
        // Goes from byte to character to capital and back to a byte: in 1251, 0xB8 is U+0451, its
        // capital U+0401 is 0xA8. The micro sign and sharp s come back from capitalOf unchanged
        // and so find their own byte again.
        const auto capital = c.encode.find(static_cast<wchar_t>(capitalOf(c.decode[b])));
        upper[b] = static_cast<unsigned char>(capital == c.encode.end() ? b : capital->second);
    }
    return upper;
}

}  // namespace

std::string wideToCodePage(const std::wstring& text, CodePage codePage)
{
    const Converter& c = converter(codePage);
    std::string out;
    out.reserve(text.size());
    for (const wchar_t ch : text) {
        // Both code pages hold ASCII as it is.
        if (ch >= 0 && ch < 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        // The lookup uses the full wchar_t, so a code point above U+FFFF is not cut to 16 bits but
        // gives a single '?'. The result has as many bytes as the input has characters.
        const auto it = c.encode.find(ch);
        out += it == c.encode.end() ? '?' : it->second;
    }
    return out;
}

std::wstring codePageToWide(const std::string& text, CodePage codePage)
{
    const Converter& c = converter(codePage);
    std::wstring out;
    out.reserve(text.size());
    // char may be signed: without the cast to unsigned char, byte 0xE9 would index the table at
    // -23.
    for (const char ch : text)
        out += static_cast<wchar_t>(c.decode[static_cast<unsigned char>(ch)]);
    return out;
}

std::string upperCase(const std::string& text, CodePage codePage)
{
    static const std::array<unsigned char, 256> western = makeUpperTable(CodePage::Western1252);
    static const std::array<unsigned char, 256> cyrillic = makeUpperTable(CodePage::Cyrillic1251);
    const auto& upper = codePage == CodePage::Cyrillic1251 ? cyrillic : western;
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(upper[static_cast<unsigned char>(ch)]);
    return out;
}

}  // namespace win

namespace win {

std::string ansiToOem(const std::string& text)
{
    // An iconv descriptor carries conversion state, so threads must not use the shared one at the
    // same time.
    static std::mutex m;
    static const iconv_t cd = iconv_open("CP850", "CP1252");
    std::string out;
    out.reserve(text.size());
    std::lock_guard<std::mutex> lock(m);
    for (char ch : text) {
        if (static_cast<unsigned char>(ch) < 0x80) {
            out += ch;
            continue;
        }
        // One byte is converted per call, so a failure costs one '?' and the rest of the text
        // still goes through.
        char in[1] = {ch};
        char result[4] = {};
        char* inPtr = in;
        char* outPtr = result;
        std::size_t inLeft = 1, outLeft = sizeof result;
        // Success means exactly one byte written, so outLeft must drop from 4 to 3. If the
        // descriptor could not be opened, the first test keeps iconv from being called and each
        // non-ASCII byte becomes '?'.
        if (cd == reinterpret_cast<iconv_t>(-1) ||
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
            outLeft != sizeof result - 1) {
            // Null buffers put the descriptor back in its initial state, so a failed byte cannot
            // affect the next one.
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
            out += '?';
        } else {
            out += result[0];
        }
    }
    return out;
}

}  // namespace win
