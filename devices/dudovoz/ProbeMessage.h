#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The probe messages: ASCII texts '.', '+', '-' or '!', two letters, a
// sequence of two hexadecimal digits, data, '*', a checksum of two
// hexadecimal digits and CR; at most 50 characters before the '*'.
namespace dudovoz {

constexpr std::size_t kMaxMessage = 50;
constexpr char kCommandMark = '.';
constexpr char kPositiveMark = '+';
constexpr char kNegativeMark = '-';
constexpr char kEventMark = '!';
constexpr char kCR = '\r';

// ~(sum of the characters) & 0xFF.
std::uint8_t messageChecksum(const char* text, std::size_t length);
// mark, letters, sequence as "%02X", data, '*', checksum as "%02X", CR.
std::string composeMessage(char mark, const char* letters, std::uint8_t sequence,
                           const std::string& data);
// Lower-case hexadecimal without leading zeros ("0" for 0).
std::string hexNumber(std::uint32_t value);
// -1 for a character that is not a hexadecimal digit (either case).
int hexDigit(char c);

// The sequence at characters 3 and 4; false when they are not hexadecimal.
bool readSequence(const char* message, std::size_t length, std::uint8_t& sequence);
// A parameter from `position`: an optional '-', then hexadecimal digits up to
// ',' or the end; `position` is left on the comma or at the end.
// kBadlyFormed when position is outside or a character is no digit.
int readParameter(const char* message, std::size_t length, std::size_t& position,
                  std::int32_t& value);

// The receiving state of one node, fed byte by byte.
struct MessageParser {
    enum State : std::uint8_t { Idle, Body, FirstCheck, SecondCheck, EndExpected, Skipping };
    State state = Idle;
    char buffer[kMaxMessage] = {};  // the message from its first character
    std::size_t length = 0;
    char check[2] = {};
    bool checked = false;  // the message ended with a checksum

    enum Result { Nothing, Message, BadlyFormed, ChecksumError };
    // Message: buffer[0, length) holds a whole message to dispatch.
    Result feed(std::uint8_t byte);
};

}  // namespace dudovoz
