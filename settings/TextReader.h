#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reader of the one-line text forms of the settings groups. Every item skips
// the blanks before it (space, tab, line feed, carriage return, vertical tab,
// form feed); a reader returns false, and leaves its output alone, when its
// item does not match. The text is recognised when the last item ends it
// exactly (atEnd, which skips nothing).
class TextReader {
public:
    explicit TextReader(const std::string& text);

    // Decimal digits, no sign, at most 2^32 - 1.
    bool readUnsigned(std::uint32_t& value);
    // An unsigned item kept modulo 2^16.
    bool readShort(std::uint16_t& value);
    // An unsigned item kept modulo 2^8.
    bool readByte(std::uint8_t& value);
    // An unsigned item, true when not 0.
    bool readFlag(bool& value);
    // An unsigned item stored as its 32-bit pattern.
    bool readUnsignedPattern(std::int32_t& value);
    // Optional sign and decimal digits, within the 32-bit signed range.
    bool readSigned(std::int32_t& value);
    // Optional sign and decimal digits: a 32-bit signed value, or without a
    // sign any unsigned 32-bit value taken as its bit pattern.
    bool readSignedField(std::int32_t& value);
    // A decimal real number with optional sign, fraction and exponent.
    bool readReal(double& value);
    // A real or signed item, true when not 0.
    bool readFlagFromReal(bool& value);
    bool readFlagFromSigned(bool& value);
    // Every character up to the next `end`, without the blanks before its
    // first character and before `end`; then `end` itself.
    bool readText(std::string& value, char end = ';');
    // The single character `c`.
    bool readChar(char c);

    bool atEnd() const { return _pos == _text.size(); }
    // Position after the last item read, for messages.
    std::size_t position() const { return _pos; }

private:
    void skipBlanks();

    const std::string& _text;
    std::size_t _pos = 0;
};
