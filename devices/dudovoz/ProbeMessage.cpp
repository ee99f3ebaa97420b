#include "devices/dudovoz/ProbeMessage.h"

#include <cstdio>

namespace dudovoz {

std::uint8_t messageChecksum(const char* text, std::size_t length)
{
    unsigned sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(text[i]);
    return static_cast<std::uint8_t>(~sum & 0xFF);
}

std::string composeMessage(char mark, const char* letters, std::uint8_t sequence,
                           const std::string& data)
{
    char head[6];
    std::snprintf(head, sizeof head, "%c%c%c%02X", mark, letters[0], letters[1], sequence);
    std::string text = head + data;
    char tail[5];
    std::snprintf(tail, sizeof tail, "*%02X\r", messageChecksum(text.data(), text.size()));
    return text + tail;
}

std::string hexNumber(std::uint32_t value)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%x", static_cast<unsigned>(value));
    return digits;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readSequence(const char* message, std::size_t length, std::uint8_t& sequence)
{
    if (length < 5) return false;
    const int high = hexDigit(message[3]), low = hexDigit(message[4]);
    if (high < 0 || low < 0) return false;
    sequence = static_cast<std::uint8_t>(high * 16 + low);
    return true;
}

int readParameter(const char* message, std::size_t length, std::size_t& position,
                  std::int32_t& value)
{
    if (position >= length) return -201;
    bool negative = false;
    if (message[position] == '-') {
        negative = true;
        ++position;
    }
    std::uint32_t v = 0;
    for (; position < length && message[position] != ','; ++position) {
        const int d = hexDigit(message[position]);
        if (d < 0) return -201;
        v = v * 16 + static_cast<std::uint32_t>(d);
    }
    value = static_cast<std::int32_t>(negative ? 0u - v : v);
    return 0;
}

MessageParser::Result MessageParser::feed(std::uint8_t byte)
{
    const char c = static_cast<char>(byte);
    switch (state) {
        case Idle:
            if (c != kEventMark && c != kPositiveMark && c != kNegativeMark && c != kCommandMark)
                return Nothing;
            length = 0;
            state = Body;
            [[fallthrough]];
        case Body:
            if (c == kCR) {
                state = Idle;
                checked = false;
                return Message;
            }
            if (length >= kMaxMessage) {
                state = Skipping;
                return Nothing;
            }
            if (c == '*') {
                state = FirstCheck;
                return Nothing;
            }
            buffer[length++] = c;
            return Nothing;
        case FirstCheck:
        case SecondCheck:
            if (c == kCR) {
                state = Idle;
                return BadlyFormed;
            }
            check[state == FirstCheck ? 0 : 1] = c;
            state = state == FirstCheck ? SecondCheck : EndExpected;
            return Nothing;
        case EndExpected: {
            if (c != kCR) {
                state = Skipping;
                return Nothing;
            }
            state = Idle;
            const int high = hexDigit(check[0]), low = hexDigit(check[1]);
            if (high < 0 || low < 0) return BadlyFormed;
            unsigned sum = 0;
            for (std::size_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(buffer[i]);
            if (((sum + static_cast<unsigned>(high * 16 + low)) & 0xFF) != 0xFF)
                return ChecksumError;
            checked = true;
            return Message;
        }
        case Skipping:
            if (c != kCR) return Nothing;
            state = Idle;
            return BadlyFormed;
    }
    return Nothing;
}

}  // namespace dudovoz
