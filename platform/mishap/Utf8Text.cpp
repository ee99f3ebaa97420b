/*
 * Makes mixed narrow text printable as UTF-8. printableUtf8 walks the bytes once, copies ASCII and
 * the sequences that sequenceLength accepts, and re-encodes each remaining byte through the table
 * and appendUtf8. Utf8Layout applies this to whatever an inner log4cplus layout has formatted, and
 * utf8Layout picks that inner layout.
 */
#include "platform/mishap/Utf8Text.h"

#include <sstream>

namespace mishap {

namespace {

// Windows-1252 0x80-0x9F; 0 where the code page assigns nothing.
const char16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes are enough here: the caller passes table entries, bytes from 0xA0 to 0xFF or
        // U+FFFD, none above 0xFFFF.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at text[i] (not ASCII), 0 if none.
std::size_t sequenceLength(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    std::size_t n = 0;
    // Bounds of the second byte, narrowed for four lead bytes: 0xE0 and 0xF0 would otherwise admit
    // overlong forms, 0xED surrogates, and 0xF4 values above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read. A text ending in E2 80 has two of three
    // bytes and yields 0.
    if (i + n > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}

}  // namespace

std::string printableUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += text[i++];
            continue;
        }
        if (const std::size_t n = sequenceLength(text, i)) {
            out.append(text, i, n);
            i += n;
            continue;
        }
        char32_t c = b;
        // From 0xA0 up the byte equals its code point. Below that the table decides: 0x97 is entry
        // 23, U+2014.
        if (b < 0xA0) c = kHighControls[b - 0x80] ? kHighControls[b - 0x80] : 0xFFFD;
        appendUtf8(out, c);
        // Only one byte is consumed, so the bytes after a broken lead are examined afresh and may
        // start a valid sequence.
        ++i;
    }
    return out;
}

// Takes ownership of the inner layout, which must not be null because formatAndAppend uses it
// without a test.
Utf8Layout::Utf8Layout(std::unique_ptr<log4cplus::Layout> inner) : _inner(std::move(inner)) {}

Utf8Layout::~Utf8Layout() = default;

void Utf8Layout::formatAndAppend(log4cplus::tostream& output,
                                 const log4cplus::spi::InternalLoggingEvent& event)
{
    // The whole line is collected first, since a sequence split over two writes could not be
    // recognised piece by piece.
    std::ostringstream formatted;
    _inner->formatAndAppend(formatted, event);
    output << printableUtf8(formatted.str());
}

std::unique_ptr<log4cplus::Layout> utf8Layout(const std::string& pattern)
{
    std::unique_ptr<log4cplus::Layout> inner;
    if (pattern.empty())
        inner = std::make_unique<log4cplus::SimpleLayout>();
    else
        inner = std::make_unique<log4cplus::PatternLayout>(pattern);
    return std::make_unique<Utf8Layout>(std::move(inner));
}

}  // namespace mishap
